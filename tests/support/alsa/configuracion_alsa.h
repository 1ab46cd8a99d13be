#pragma once
// ALSA devices for tests and benchmarks: each named device plays into <name>.out and
// captures from <name>.in in a given folder, through the file and null plugins, with no
// real-time pacing. A default device plays into default.out. Header-only so that the
// benchmarks, built without the tests, can use it too.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace alsa_prueba {

class Configuracion {
public:
    explicit Configuracion(QString carpeta) : carpeta_(std::move(carpeta)) {}

    QString salida(const QString& nombre) const { return ruta(nombre + QStringLiteral(".out")); }
    QString entrada(const QString& nombre) const { return ruta(nombre + QStringLiteral(".in")); }

    // Writes a configuration that defines `nombres` in that order and points
    // ALSA_CONFIG_PATH at the system's alsa.conf followed by it. PortAudio sees it at its
    // next initialisation.
    bool usar(const QStringList& nombres) {
        QString texto = definicion(QStringLiteral("!default"), QStringLiteral("default"));
        for (const QString& nombre : nombres) texto += definicion(nombre, nombre);
        const QString archivo = ruta(QStringLiteral("alsa_%1.conf").arg(++escritas_));
        QFile conf(archivo);
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        if (conf.write(texto.toUtf8()) < 0) return false;
        conf.close();
        apuntar(archivo);
        return true;
    }

    // The system's configuration only, as on a machine without a sound card.
    static void usar_sistema() { apuntar({}); }

private:
    QString ruta(const QString& nombre) const { return QDir(carpeta_).filePath(nombre); }

    QString definicion(const QString& id, const QString& nombre) const {
        QFile captura(entrada(nombre));
        if (!captura.exists() && captura.open(QIODevice::WriteOnly)) captura.close();
        return QStringLiteral(
                   "pcm.%1 { type file; slave.pcm \"null\"; file \"%2\"; infile \"%3\"; "
                   "format \"raw\" }\n")
            .arg(id, salida(nombre), entrada(nombre));
    }

    static void apuntar(const QString& extra) {
        QString rutas = QStringLiteral("/usr/share/alsa/alsa.conf");
        if (!extra.isEmpty()) rutas += QLatin1Char(':') + extra;
        setenv("ALSA_CONFIG_PATH", QFile::encodeName(rutas).constData(), 1);
    }

    QString carpeta_;
    int escritas_ = 0;
};

}  // namespace alsa_prueba
