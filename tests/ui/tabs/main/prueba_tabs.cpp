#include "ui/tabs/main/prueba_tabs.h"

#include <QDir>
#include <ctime>

#include "core/credenciales.h"
#include "core/logbook/logbook.h"
#include "support/entorno.h"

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
        qputenv("DRAVIK_RESOURCE_DIR", carpeta_fuente() + "/resources");
        // Three hours west of UTC, so that local times differ from UTC ones.
        qputenv("TZ", "XXX+3");
        tzset();
        ASSERT_TRUE(QDir(base().path()).mkpath(QStringLiteral("DATABASE")));
        ASSERT_TRUE(logbook::crear().ok());
    }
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
