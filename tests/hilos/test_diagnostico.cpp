/*
 * Checks that an exception thrown in a background job is logged with its text under dravik.hilos,
 * and that a filter rule silences that category without touching another. A message handler
 * collects the lines, and the test waits for the job count to fall to zero before it reads them.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/diagnostico.h"
#include "core/hilos/trabajos.h"

namespace {

// The handler runs on whichever thread logs, here a job's, while the test reads from its own.
std::mutex g_mutex;
QStringList g_lineas;

void capturar(QtMsgType, const QMessageLogContext& contexto, const QString& mensaje) {
    std::lock_guard lock(g_mutex);
    g_lineas << QString::fromLatin1(contexto.category) + QStringLiteral(": ") + mensaje;
}

QStringList lineas() {
    std::lock_guard lock(g_mutex);
    return g_lineas;
}

bool sin_trabajos() {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (trabajos().activos() > 0) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(Diagnostico, AFailedJobIsReportedUnderItsCategoryAndTheRulesSilenceIt) {
    // The handler is process-wide, so the previous one is kept and put back at the end.
    const QtMessageHandler anterior = qInstallMessageHandler(capturar);
    ASSERT_TRUE(trabajos().lanzar([] { throw std::runtime_error("disco lleno"); }));
    ASSERT_TRUE(sin_trabajos());
    // Compares the whole list, so a stray message from any category would fail it too.
    EXPECT_EQ(lineas(), QStringList{"dravik.hilos: Background job failed: disco lleno"});

    // What QT_LOGGING_RULES=dravik.hilos=false does from the environment.
    QLoggingCategory::setFilterRules(QStringLiteral("dravik.hilos=false"));
    EXPECT_FALSE(log_hilos().isWarningEnabled());
    EXPECT_TRUE(log_aprs().isWarningEnabled());
    ASSERT_TRUE(trabajos().lanzar([] { throw std::runtime_error("otra vez"); }));
    ASSERT_TRUE(sin_trabajos());
    // Still the one line of the first job: the second failure added nothing.
    EXPECT_EQ(lineas().size(), 1);

    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(anterior);
    // Debug lines stay off unless asked for.
    EXPECT_FALSE(log_voz().isDebugEnabled());
    EXPECT_TRUE(log_voz().isInfoEnabled());
}

}  // namespace
