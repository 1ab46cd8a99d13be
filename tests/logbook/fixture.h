#pragma once
// A data folder of its own for each test, with the default logbook made in it, and the
// sqlite3 command-line program to build and inspect files from outside the store.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/core.h"
#include "core/logbook/logbook.h"

inline QString sqlite3_cli(const QString& archivo, const QString& script) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), archivo});
    if (!p.waitForStarted(60000)) {
        ADD_FAILURE() << "sqlite3 did not start";
        return {};
    }
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QByteArray errores = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << errores.constData();
    EXPECT_TRUE(errores.isEmpty()) << errores.constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class CarpetaDeDatos : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("DRAVIK_BASE_DIR", dir_.path().toUtf8());
        core::iniciar(nullptr);
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("DATABASE")));
        ASSERT_TRUE(logbook::crear().ok());
        ASSERT_TRUE(logbook::usar_libro(logbook::DATABASE()).ok());
    }
    QString ruta(const QString& nombre) const { return dir_.filePath(nombre); }

    QTemporaryDir dir_;
};

inline Contacto contacto(const QString& callsign, const QString& comment = {},
                         const QString& mode = {}) {
    return Contacto{callsign,
                    QStringLiteral("Ana"),
                    QStringLiteral("05/03/2024"),
                    QStringLiteral("14:20"),
                    QStringLiteral("2m"),
                    comment,
                    QStringLiteral("144.000"),
                    mode};
}
