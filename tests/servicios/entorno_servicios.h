#pragma once
// What every test of this suite shares: the test CA, a resource folder with a prefix
// table and flags, and a fresh data folder per test.
#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>

namespace prueba {

// Sets DRAVIK_<clave>. Every key this suite uses is set once before any test runs, so a
// later change only replaces a value (never grows the environment under a running thread).
void poner(const char* clave, const QString& valor);

class ConDatos : public ::testing::Test {
protected:
    void SetUp() override;
    QString ruta(const QString& relativa) const;  // inside the data folder
    QTemporaryDir datos_;
};

}  // namespace prueba
