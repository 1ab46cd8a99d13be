#include "ui/tabs/main/prueba_tabs.h"

#include <QApplication>
#include <QDir>
#include <ctime>

#include "core/credenciales.h"
#include "core/logbook/logbook.h"

namespace prueba {
namespace {

QTemporaryDir& base() {
    static QTemporaryDir dir;
    return dir;
}

class Entorno : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(base().isValid());
        qputenv("DRAVIK_BASE_DIR", base().path().toUtf8());
        // The icons come from the source tree's resources.
        if (const QByteArray fuente = qgetenv("DRAVIK_TEST_SOURCE_DIR"); !fuente.isEmpty())
            qputenv("DRAVIK_RESOURCE_DIR", fuente + "/resources");
        // Three hours west of UTC, so that local times differ from UTC ones.
        qputenv("TZ", "XXX+3");
        tzset();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ASSERT_TRUE(QDir(base().path()).mkpath(QStringLiteral("DATABASE")));
        ASSERT_TRUE(logbook::crear().ok());
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char nombre_[13] = "test_ui_main";
    char* argv_[2] = {nombre_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] auto* const entorno = ::testing::AddGlobalTestEnvironment(new Entorno);

}  // namespace

QString carpeta_base() {
    return base().path();
}

std::vector<Sala> salas_ejemplo() {
    return {
        {QStringLiteral("ARG1"), QStringLiteral("argentina"), QStringLiteral("")},
        {QStringLiteral(" uru "), QStringLiteral("uruguay"), QStringLiteral("")},
        {QStringLiteral("DRAVIK1"), QString(), QStringLiteral("local")},
        {QStringLiteral("ALPHA"), QStringLiteral("argentina"), QStringLiteral("")},
    };
}

void ConConfig::SetUp() {
    ASSERT_TRUE(dir.isValid());
    cfg = std::make_unique<Config>(dir.filePath(QStringLiteral("config.ini")),
                                   credenciales_en_memoria());
    // Each test keeps its bookmarks apart under a master of its own.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    cfg->set(&Ajustes::master,
             QString::fromLatin1(info->name()).toLower() + QStringLiteral(".test"));
}

}  // namespace prueba
