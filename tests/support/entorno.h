#pragma once
// The environment a test program gives the code under test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace prueba {

// Sets DRAVIK_<clave>. A suite sets every key it uses before its first test, so that a later
// change only replaces a value and never grows the environment under a running thread.
inline void poner(const char* clave, const QString& valor) {
    qputenv((QByteArray("DRAVIK_") + clave).constData(), valor.toUtf8());
}

// The source tree, which ctest names to every suite; a program run by hand needs
// DRAVIK_TEST_SOURCE_DIR set the same way.
inline QByteArray carpeta_fuente() {
    const QByteArray fuente = qgetenv("DRAVIK_TEST_SOURCE_DIR");
    EXPECT_FALSE(fuente.isEmpty()) << "DRAVIK_TEST_SOURCE_DIR is not set";
    return fuente;
}

}  // namespace prueba
