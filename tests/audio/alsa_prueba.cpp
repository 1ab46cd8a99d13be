#include "audio/alsa_prueba.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace alsa_prueba {

namespace {

QTemporaryDir& carpeta() {
    static QTemporaryDir dir;
    return dir;
}

int configuraciones = 0;

// Before any test, so that PortAudio's first initialisation already sees the devices.
class Entorno : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(carpeta().isValid());
        usar(dispositivos_base());
    }
};

[[maybe_unused]] testing::Environment* const entorno =
    testing::AddGlobalTestEnvironment(new Entorno);  // gtest owns it

QString definicion(const QString& id, const QString& nombre) {
    const QString entrada_raw = entrada(nombre);
    if (!QFile::exists(entrada_raw)) escribir_raw(entrada_raw, {});
    return QStringLiteral(
               "pcm.%1 { type file; slave.pcm \"null\"; file \"%2\"; infile \"%3\"; "
               "format \"raw\" }\n")
        .arg(id, salida(nombre), entrada_raw);
}

void apuntar(const QString& extra) {
    QString ruta = QStringLiteral("/usr/share/alsa/alsa.conf");
    if (!extra.isEmpty()) ruta += QLatin1Char(':') + extra;
    setenv("ALSA_CONFIG_PATH", ruta.toLocal8Bit().constData(), 1);
}

}  // namespace

const QStringList& dispositivos_base() {
    static const QStringList base{QStringLiteral("dravik_uno"), QStringLiteral("dravik_dos")};
    return base;
}

void usar(const QStringList& nombres) {
    const QString ruta = carpeta().filePath(QStringLiteral("alsa_%1.conf").arg(++configuraciones));
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream texto(&archivo);
    texto << definicion(QStringLiteral("!default"), QStringLiteral("default"));
    for (const QString& nombre : nombres) texto << definicion(nombre, nombre);
    texto.flush();
    archivo.close();
    apuntar(ruta);
}

void usar_sistema() {
    apuntar({});
}

QString salida(const QString& nombre) {
    return carpeta().filePath(nombre + QStringLiteral(".out"));
}
QString entrada(const QString& nombre) {
    return carpeta().filePath(nombre + QStringLiteral(".in"));
}

template <class T>
std::vector<T> leer_raw(const QString& path) {
    QFile archivo(path);
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = archivo.readAll();
    std::vector<T> muestras(static_cast<std::size_t>(bytes.size()) / sizeof(T));
    std::memcpy(muestras.data(), bytes.constData(), muestras.size() * sizeof(T));
    return muestras;
}
template std::vector<std::int16_t> leer_raw(const QString&);
template std::vector<std::int32_t> leer_raw(const QString&);
template std::vector<float> leer_raw(const QString&);

void escribir_raw(const QString& path, const std::vector<std::int16_t>& muestras) {
    QFile archivo(path);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    archivo.write(reinterpret_cast<const char*>(muestras.data()),
                  static_cast<qint64>(muestras.size() * sizeof(std::int16_t)));
}

}  // namespace alsa_prueba
