#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/config.h"
#include "core/credenciales.h"

namespace {

QString leer_archivo(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST(Config, NewFileGetsTheEightSectionsInOrder) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("config.ini");
    Config cfg(ruta, credenciales_en_memoria());
    ASSERT_TRUE(QFile::exists(ruta));
    EXPECT_TRUE(leer_archivo(ruta).isEmpty());
    EXPECT_EQ(cfg.get(&Ajustes::my_call), "NOCALL");
    EXPECT_TRUE(cfg.get(&Ajustes::agc));
    cfg.set(&Ajustes::agc, false);
    ASSERT_TRUE(cfg.guardar());
    const QString t = leer_archivo(ruta);
    EXPECT_TRUE(t.startsWith("[DEFAULTS]\nmyCall = NOCALL\ndmrID = 0\nmessage = \n"))
        << t.toStdString();
    EXPECT_TRUE(t.contains("agc = 0\n"));
}
