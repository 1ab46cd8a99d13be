#include <gtest/gtest.h>

#include <pthread.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

// The program itself, started as an operator would, in a folder of its own.
namespace {

QString programa() {
    return QDir::current().filePath(QStringLiteral("dravik_qt"));
}

QProcessEnvironment entorno_de(const QTemporaryDir& base) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DRAVIK_BASE_DIR"), base.path());
    env.insert(QStringLiteral("DRAVIK_RESOURCE_DIR"), QDir::currentPath());
    // No session bus: the credential store is reported missing, nothing hangs.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent"));
    return env;
}

bool esperar_archivo(const QString& ruta, int ms) {
    for (int t = 0; t < ms; t += 50) {
        if (QFile::exists(ruta)) return true;
        QThread::msleep(50);
    }
    return false;
}

// Starts the program and waits until `archivo` exists, a sign start-up has gone that far.
void iniciar_hasta(QProcess& p, const QString& archivo) {
    p.start(programa(), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(esperar_archivo(archivo, 60000));
}

// SIGTERM ends the program with its own orderly exit, not the signal's default action; a
// program that outlives it is killed so the test does not hang.
void termina_en_orden_con_sigterm(QProcess& p) {
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    const bool termino = p.waitForFinished(20000);
    if (!termino) p.kill();
    ASSERT_TRUE(termino);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace

TEST(Programa, StartsAndClosesCleanlyOnTerm) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QProcess p;
    p.setProcessEnvironment(entorno_de(base));
    p.start(programa(), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The settings file and the logbook appear during start-up, before the loop runs.
    ASSERT_TRUE(esperar_archivo(base.filePath(QStringLiteral("config.ini")), 60000));
    ASSERT_TRUE(esperar_archivo(base.filePath(QStringLiteral("DATABASE/logbook.db3")), 60000));
    QThread::msleep(1000);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(Programa, HandOverWithoutFolderFailsClearly) {
    QTemporaryDir base;
    QProcess p;
    p.setProcessEnvironment(entorno_de(base));
    p.start(programa(), {QStringLiteral("--actualizar")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_FALSE(p.readAllStandardError().isEmpty());
    // Nothing of the toolkit or the settings ran.
    EXPECT_FALSE(QFile::exists(base.filePath(QStringLiteral("config.ini"))));
}

// A start-up error box with nobody to answer it (the registry cannot be fetched) must not
// keep the program from ending on SIGTERM.
TEST(Programa, TermEndsTheProgramWhileAStartUpBoxWaits) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QProcessEnvironment env = entorno_de(base);
    // Refused at once: the box about the registry comes up as soon as the loop runs.
    env.insert(QStringLiteral("DRAVIK_URL_USERS"), QStringLiteral("https://127.11.0.2:1"));
    QProcess p;
    p.setProcessEnvironment(env);
    ASSERT_NO_FATAL_FAILURE(
        iniciar_hasta(p, base.filePath(QStringLiteral("DATABASE/logbook.db3"))));
    QThread::msleep(3000);
    termina_en_orden_con_sigterm(p);
}

// Started by a parent that blocks the stop signals (the mask survives exec), the program
// still closes in order on SIGTERM.
TEST(Programa, TermClosesItEvenWhenStartedWithTheSignalBlocked) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QProcess p;
    p.setProcessEnvironment(entorno_de(base));
    p.setChildProcessModifier([] {
        sigset_t senales;
        sigemptyset(&senales);
        sigaddset(&senales, SIGTERM);
        sigaddset(&senales, SIGINT);
        pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    });
    ASSERT_NO_FATAL_FAILURE(
        iniciar_hasta(p, base.filePath(QStringLiteral("DATABASE/logbook.db3"))));
    QThread::msleep(1000);
    termina_en_orden_con_sigterm(p);
}

// SIGTERM while an error box raised before the window exists waits, ahead of the main loop:
// the logbook cannot be opened (a folder stands where its file goes).
TEST(Programa, TermEndsTheProgramWhileTheDatabaseBoxWaits) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("DATABASE/logbook.db3/x"))));
    QProcess p;
    p.setProcessEnvironment(entorno_de(base));
    ASSERT_NO_FATAL_FAILURE(iniciar_hasta(p, base.filePath(QStringLiteral("config.ini"))));
    QThread::msleep(3000);
    termina_en_orden_con_sigterm(p);
}

TEST(Programa, AMissingStyleSheetIsNamedAndTheWindowStillStarts) {
    QTemporaryDir base, recursos;
    ASSERT_TRUE(base.isValid() && recursos.isValid());
    QProcessEnvironment env = entorno_de(base);
    env.insert(QStringLiteral("DRAVIK_RESOURCE_DIR"), recursos.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(programa(), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const QString hoja = QDir(recursos.path()).filePath(QStringLiteral("ui/theme.qss"));
    QByteArray errores;
    for (int t = 0; t < 60000 && !errores.contains(hoja.toUtf8()); t += 50) {
        p.waitForReadyRead(50);
        errores += p.readAllStandardError();
    }
    EXPECT_TRUE(errores.contains(hoja.toUtf8())) << errores.toStdString();
    termina_en_orden_con_sigterm(p);
}
