/*
 * Keeps one temporary folder and one ALSA configuration for the whole test process, and reads and
 * writes the raw sample files behind its devices. A gtest environment defines the base devices
 * before the first test, and tests may redefine them later through usar().
 */
#include "audio/alsa_prueba.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "support/alsa/configuracion_alsa.h"

namespace alsa_prueba {

namespace {

QTemporaryDir& carpeta() {
    static QTemporaryDir dir;
    return dir;
}

// Calling carpeta() inside this initialiser completes the folder first, so at exit it is destroyed
// after the configuration that uses its path.
Configuracion& configuracion() {
    static Configuracion conf(carpeta().path());
    return conf;
}

class Entorno : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(carpeta().isValid());
        usar(dispositivos_base());
    }
};

[[maybe_unused]] testing::Environment* const entorno =
    testing::AddGlobalTestEnvironment(new Entorno);  // gtest owns it

}  // namespace

const QStringList& dispositivos_base() {
    static const QStringList base{QStringLiteral("dravik_uno"), QStringLiteral("dravik_dos")};
    return base;
}

// A failed assertion returns only from this function; the caller carries on.
void usar(const QStringList& nombres) {
    ASSERT_TRUE(configuracion().usar(nombres));
}
void usar_sistema() {
    Configuracion::usar_sistema();
}

QString salida(const QString& nombre) {
    return configuracion().salida(nombre);
}
QString entrada(const QString& nombre) {
    return configuracion().entrada(nombre);
}

// A file that can't be opened gives an empty vector, the same as an empty file. Trailing bytes
// short of a whole sample are dropped: 7 bytes give three 16-bit samples.
template <class T>
std::vector<T> leer_raw(const QString& path) {
    QFile archivo(path);
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = archivo.readAll();
    std::vector<T> muestras(static_cast<std::size_t>(bytes.size()) / sizeof(T));
    if (!muestras.empty())
        std::memcpy(muestras.data(), bytes.constData(), muestras.size() * sizeof(T));
    return muestras;
}
// The template's body is visible only here, so a further sample type needs its own line or callers
// fail to link.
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
