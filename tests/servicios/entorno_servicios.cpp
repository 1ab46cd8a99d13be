/*
 * Prepares the surroundings of the suite in two stages. Before the first test, a global
 * environment gives the service settings a placeholder address and builds a temporary resource
 * folder with a small prefix table and flags. Then each ConDatos test replaces BASE_DIR with its
 * own temporary folder, and only after that calls core::iniciar.
 */
#include "servicios/entorno_servicios.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include "core/core.h"
#include "support/https/autoridad.h"

namespace prueba {
namespace {

void escribir(const QString& ruta, const QByteArray& datos) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

class Entorno : public ::testing::Environment {
public:
    void SetUp() override {
        Autoridad::global();
        for (const char* clave : {"URL_MASTERS", "URL_ORVANE", "URL_RADIOID", "URL_USERS",
                                  "URL_QRZ", "MASTER_WEB_PORT", "BASE_DIR"}) {
            poner(clave, QStringLiteral("https://0.0.0.0:1"));
        }
        ASSERT_TRUE(recursos_.isValid());
        qputenv("DRAVIK_RESOURCE_DIR", recursos_.path().toLocal8Bit());
        const QDir r(recursos_.path());
        escribir(r.filePath("DATA/prefix.json"), R"({
            "EA": {"flag_no": 34}, "EA8": {"flag_no": "341"}, "EA8A": {"flag_no": 99},
            "LU": {"flag_no": 54}, "LU1": {"flag_no": 540}, "LU5": {}, "LU6": null,
            "CE": {}, "CX": null, "XE": "", "PY": {"country": "Brazil"}, "PP": "brazil",
            "E": {"flag_no": 1}, "JA12X": {"flag_no": 81}
        })");
        QDir().mkpath(r.filePath("FLAG"));
        // 99 and 540 from the table have no image here, so tests can meet an entry whose flag file
        // is missing.
        for (const char* bandera : {"00", "1", "34", "341", "54", "81"}) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::green);
            img.save(r.filePath(QStringLiteral("FLAG/%1.png").arg(bandera)));
        }
    }

private:
    QTemporaryDir recursos_;
};

// Runs during static initialisation, before main starts the tests. gtest takes ownership of the
// object and deletes it.
const auto* registrado = ::testing::AddGlobalTestEnvironment(new Entorno);

}  // namespace

void ConDatos::SetUp() {
    ASSERT_TRUE(datos_.isValid());
    poner("BASE_DIR", datos_.path());
    core::iniciar("");
}

QString ConDatos::ruta(const QString& relativa) const {
    return QDir(datos_.path()).filePath(relativa);
}

}  // namespace prueba
