// Where a copy of the program keeps its writable files and finds its resources.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "core/core.h"
#include "support/impresion.h"

namespace {

// Hidden entries are listed as well, so that a leftover trial file with a leading dot would show
// up in the before and after comparison.
QStringList contenido(const QString& carpeta) {
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Makes an empty file. A failed ASSERT_TRUE leaves this helper but not the test that called it,
// which carries on with the failure recorded.
void crear(const QString& ruta) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
}

// carpeta_de_datos as an ordinary user sees it: root may write everywhere, so as root the
// question is asked by a child that has become "nobody".
QString como_usuario_corriente(const QString& programa, const QString& datos) {
    // An ordinary user can be asked directly, with no child process.
    if (::geteuid() != 0) return core::carpeta_de_datos(programa, datos);
    int tubo[2];
    if (::pipe(tubo) != 0) return QStringLiteral("pipe failed");
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        // The group is changed first, because once the process has given up root through setuid it
        // may no longer change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const QByteArray r = core::carpeta_de_datos(programa, datos).toUtf8();
        // The answer goes back through the pipe, since memory written after fork is not seen by
        // the parent. The child leaves with _exit, so the exit handlers and buffered output it
        // inherited from the test program do not run twice.
        const bool ok = ::write(tubo[1], r.constData(), size_t(r.size())) == r.size();
        ::_exit(ok ? 0 : 4);
    }
    ::close(tubo[1]);
    QByteArray r;
    char buf[512];
    // The loop ends when read returns 0, which needs every write end closed; that is why the
    // parent closed its own copy just before. Reading comes before waitpid so that the child
    // cannot block on a full pipe.
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;) r.append(buf, n);
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    // The text returned on failure matches no expected folder, so the caller's comparison fails
    // and prints it.
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return QStringLiteral("child failed");
    return QString::fromUtf8(r);
}

TEST(CarpetaDeDatos, PortableBesideTheProgramInstalledInTheUsersFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Someone else's prefix: readable by all, writable by its owner only.
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    // Each row gets its own program and data folders, named after programa, so no case sees the
    // files of another.
    const struct {
        const char* caso;
        const char* programa;
        bool marca;
        bool solo_lectura;  // the folder belongs to someone else
        bool al_lado;       // files beside the program
    } casos[] = {
        {"portable copy", "portable", false, false, true},
        {"installed copy, even where we may write", "instalada", true, false, false},
        {"portable copy in a folder we may not write", "ajena", false, true, false},
        {"program folder gone", "no-existe", false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString programa = tmp.filePath(QString::fromLatin1(c.programa));
        const QString datos = tmp.filePath(QStringLiteral("home-") + QLatin1String(c.programa));
        // For this row the folder is left out on purpose, and the choice must fall on the user's
        // folder.
        if (QLatin1String(c.programa) != QLatin1String("no-existe")) {
            ASSERT_TRUE(QDir().mkpath(programa));
            crear(programa + QStringLiteral("/dravik_qt"));
        }
        // The marker file alone makes a copy count as installed: this folder is as writable as the
        // portable one, yet the data must go elsewhere.
        if (c.marca) crear(programa + QLatin1Char('/') + QLatin1String(core::MARCA_INSTALADO));
        // Taken after the setup files are in place, so that a later difference can come only from
        // the decision.
        const QStringList antes = contenido(programa);

        QString elegida;
        if (c.solo_lectura) {
            // Made in advance and opened to all, because the child running as "nobody" may not
            // create anything in the temporary folder. In 0x7777 each digit 7 grants read, write
            // and execute to one of owner, user, group and others.
            ASSERT_TRUE(QDir().mkpath(datos));
            QFile::setPermissions(datos, QFile::Permissions(0x7777));
            QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther);
            // Without root the test user owns the folder, so the owner's write permission has to
            // go too for the folder to refuse writing.
            if (::geteuid() != 0) {
                QFile::setPermissions(programa, QFile::ReadOwner | QFile::ExeOwner);
            }
            elegida = como_usuario_corriente(programa, datos);
            // Gives the owner write access back, so that QTemporaryDir can delete the folder's
            // contents at the end.
            QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            elegida = core::carpeta_de_datos(programa, datos);
        }

        EXPECT_EQ(elegida, c.al_lado ? programa : datos);
        // When the user's folder is chosen, the call must also have created its two subfolders.
        if (!c.al_lado) {
            EXPECT_TRUE(QFileInfo(datos + QStringLiteral("/DATABASE")).isDir());
            EXPECT_TRUE(QFileInfo(datos + QStringLiteral("/IMAGES")).isDir());
        }
        // Deciding leaves nothing behind: the trial file is gone, no folder is made.
        EXPECT_EQ(contenido(programa), antes);
    }
}

// The small program, copied into a folder of its own, started the ways an operator starts it.
class Arranque : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // copia holds the program, enlaces the link to it, and otra is an empty folder to start from.
    // xdg is just a path: SetUp does not create it, so the program has to.
    QString copia, enlaces, otra, xdg;

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The expected paths are compared as text with ones whose links are resolved, so a
        // temporary folder reached through a link must be resolved here as well.
        const QString real = QDir(tmp.path()).canonicalPath();
        copia = real + QStringLiteral("/copia");
        enlaces = real + QStringLiteral("/enlaces");
        otra = real + QStringLiteral("/otra");
        xdg = real + QStringLiteral("/xdg");
        for (const QString& d : {copia, enlaces, otra}) ASSERT_TRUE(QDir().mkpath(d));
        // The small program is expected beside the test executable, which /proc/self/exe finds
        // whatever the working directory is.
        const QString fuente =
            QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                .absolutePath() +
            QStringLiteral("/lugares_programa");
        ASSERT_TRUE(QFile::copy(fuente, copia + QStringLiteral("/lugares_programa")));
        // A relative link target is resolved from the folder of the link, so this one leads from
        // enlaces to copia wherever the command is run.
        ASSERT_TRUE(QFile::link(QStringLiteral("../copia/lugares_programa"),
                                enlaces + QStringLiteral("/dravik")));
    }

    // Runs `orden` through bash, as typed, in `cwd`: {BASE_DIR, a resource path}.
    QStringList lanzar(const QString& orden, const QString& cwd) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are removed so that values set in the tester's own session do not reach
        // the program.
        env.remove(QStringLiteral("DRAVIK_BASE_DIR"));
        env.remove(QStringLiteral("DRAVIK_RESOURCE_DIR"));
        // enlaces comes first, so a bare "dravik" finds the link made in SetUp.
        env.insert(QStringLiteral("PATH"), enlaces + QStringLiteral(":/usr/bin:/bin"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd);
        // Bash is named explicitly because one of the commands uses exec -a, which a plain sh need
        // not offer.
        p.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), orden});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            // ASSERT macros cannot be used in a function that returns a value. The failure is
            // added by hand, and the empty list makes the caller's comparison fail too.
            ADD_FAILURE() << orden.toStdString() << ": " << p.readAllStandardError().toStdString();
            return {};
        }
        // The program prints two lines, which become two items; skipping empty parts drops the
        // piece after the last line break.
        return QString::fromLocal8Bit(p.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(Arranque, RealProgramFileDecidesHoweverItWasStarted) {
    // No such file is created in the copy: the program reports where it would look, not whether
    // anything is there.
    const QString qss = copia + QStringLiteral("/ui/theme.qss");
    const struct {
        const char* orden;
        QString cwd;
    } casos[] = {
        {"dravik", otra},                                    // through PATH and a link
        {"../enlaces/dravik", otra},                         // a relative link
        {"exec -a dravik ../copia/lugares_programa", otra},  // argv[0] says nothing useful
        {"./lugares_programa", copia},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.orden);
        EXPECT_EQ(lanzar(QString::fromLatin1(c.orden), c.cwd), (QStringList{copia, qss}));
    }
    // Three of the commands ran with otra as working directory, and none may have left a file in
    // it.
    EXPECT_TRUE(contenido(otra).isEmpty());
}

TEST_F(Arranque, InstalledCopyWritesToTheUsersFolderAndReadsBesideItself) {
    crear(copia + QLatin1Char('/') + QLatin1String(core::MARCA_INSTALADO));
    const QStringList antes = contenido(copia);
    // The two answers part here: writable files move to the user's data folder, while resources
    // are still looked for beside the real program and not beside the link.
    EXPECT_EQ(
        lanzar(QStringLiteral("dravik"), otra),
        (QStringList{xdg + QStringLiteral("/dravik"), copia + QStringLiteral("/ui/theme.qss")}));
    EXPECT_TRUE(QFileInfo(xdg + QStringLiteral("/dravik/DATABASE")).isDir());
    EXPECT_EQ(contenido(copia), antes);
    EXPECT_TRUE(contenido(otra).isEmpty());
}

}  // namespace
