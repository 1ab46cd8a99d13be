#pragma once
// Small helpers of the settings tests: files read and written whole, Qt text in messages.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <ostream>

#include "support/impresion.h"

inline QString leer_archivo(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

inline void escribir_archivo(const QString& ruta, const QString& texto) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(texto.toLocal8Bit()), texto.toLocal8Bit().size());
}
