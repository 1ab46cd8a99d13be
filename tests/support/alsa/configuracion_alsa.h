#pragma once
// ALSA devices for tests and benchmarks: each named device plays into <name>.out and
// captures from <name>.in in a given folder, through the file and null plugins, with no
// real-time pacing. A default device plays into default.out. Header-only so that the
// benchmarks, built without the tests, can use it too.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace alsa_prueba {

// The system's alsa.conf without the hooks that load /etc/alsa/conf.d and the user's files:
// the plugins a desktop adds there (PulseAudio, PipeWire, JACK, a52, …) stay out of a test's
// device list, as on a machine with none, and none of them is loaded into a test program
// (some leave allocations that LeakSanitizer cannot name once ALSA unloads them). Written
// once a user into the temporary folder; the path is ALSA_CONFIG_PATH's first entry.
inline QString sistema_sin_ganchos() {
    static const QString ruta = [] {
        const QString destino = QDir::temp().filePath(
            QStringLiteral("dravik-alsa-sistema-%1.conf").arg(static_cast<qulonglong>(getuid())));
        QFile fuente(QStringLiteral("/usr/share/alsa/alsa.conf"));
        if (!fuente.open(QIODevice::ReadOnly)) return fuente.fileName();
        const QByteArray texto = fuente.readAll();
        QByteArray limpio;
        // Only the first top-level "@hooks [ ... ]"; card-specific hooks stay.
        const qsizetype inicio = texto.startsWith("@hooks") ? 0 : texto.indexOf("\n@hooks");
        if (inicio < 0) {
            limpio = texto;
        } else {
            qsizetype i = texto.indexOf('[', inicio);
            int nivel = 0;
            for (; i >= 0 && i < texto.size(); ++i) {
                if (texto[i] == '[') ++nivel;
                if (texto[i] == ']' && --nivel == 0) break;
            }
            limpio = texto.left(inicio) + (i < 0 ? QByteArray() : texto.mid(i + 1));
        }
        const QString temporal =
            destino + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        QFile salida(temporal);
        if (!salida.open(QIODevice::WriteOnly | QIODevice::Truncate) || salida.write(limpio) < 0) {
            return fuente.fileName();
        }
        salida.close();
        // Several test programs write the same text at once: the rename keeps it whole.
        if (std::rename(QFile::encodeName(temporal).constData(),
                        QFile::encodeName(destino).constData()) != 0) {
            QFile::remove(temporal);
            return fuente.fileName();
        }
        return destino;
    }();
    return ruta;
}

class Configuracion {
public:
    explicit Configuracion(QString carpeta) : carpeta_(std::move(carpeta)) {}

    QString salida(const QString& nombre) const { return ruta(nombre + QStringLiteral(".out")); }
    QString entrada(const QString& nombre) const { return ruta(nombre + QStringLiteral(".in")); }

    // Writes a configuration that defines `nombres` in that order and points
    // ALSA_CONFIG_PATH at the system's alsa.conf (without its hooks) followed by it. PortAudio sees
    // it at its next initialisation.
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
        QString rutas = sistema_sin_ganchos();
        if (!extra.isEmpty()) rutas += QLatin1Char(':') + extra;
        setenv("ALSA_CONFIG_PATH", QFile::encodeName(rutas).constData(), 1);
    }

    QString carpeta_;
    int escritas_ = 0;
};

}  // namespace alsa_prueba
