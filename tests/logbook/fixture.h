#pragma once
// A data folder of its own for each test, with the default logbook made in it, and the
// sqlite3 command-line program to build and inspect files from outside the store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/core.h"
#include "core/logbook/logbook.h"

// Runs the sqlite3 program on `archivo` with `script` as its input; its output.
// Started with fork and exec rather than QProcess, whose clone-based start confuses
// ThreadSanitizer about the memory the parent goes on using.
inline QString sqlite3_cli(const QString& archivo, const QString& script) {
    QTemporaryDir tmp;
    const QString entrada = tmp.filePath(QStringLiteral("entrada.sql"));
    const QString salida = tmp.filePath(QStringLiteral("salida.txt"));
    const QString errores = tmp.filePath(QStringLiteral("errores.txt"));
    {
        QFile f(entrada);
        if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0) {
            ADD_FAILURE() << "cannot write the script";
            return {};
        }
    }
    const QByteArray base = QFile::encodeName(archivo);
    const QByteArray in = QFile::encodeName(entrada);
    const QByteArray out = QFile::encodeName(salida);
    const QByteArray err = QFile::encodeName(errores);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int a = ::open(in.constData(), O_RDONLY);
        const int b = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int c = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (a < 0 || b < 0 || c < 0 || ::dup2(a, 0) < 0 || ::dup2(b, 1) < 0 || ::dup2(c, 2) < 0) {
            ::_exit(126);
        }
        ::execlp("sqlite3", "sqlite3", "-batch", base.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int estado = 0;
    if (pid < 0 || ::waitpid(pid, &estado, 0) != pid) {
        ADD_FAILURE() << "sqlite3 did not run";
        return {};
    }
    auto leer = [](const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray mensajes = leer(errores);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << mensajes.constData();
    EXPECT_TRUE(mensajes.isEmpty()) << mensajes.constData();
    return QString::fromUtf8(leer(salida));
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
