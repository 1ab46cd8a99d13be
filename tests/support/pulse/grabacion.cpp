/*
 * Builds the parec command for a sink's monitor and hands it to Grabador, which runs it and keeps
 * the samples. The sink's format is looked up first, because the same rate and channel count must
 * go both to parec and to the clock arithmetic in Grabador.
 */
#include "support/pulse/grabacion.h"

#include <QFile>
#include <string>
#include <vector>

namespace pulse_prueba {

namespace {

Sumidero formato_de(const Servidor& servidor, const QString& sumidero) {
    // A name the server does not list keeps the default format of Sumidero.
    Sumidero formato{sumidero};
    for (const Sumidero& s : servidor.sumideros())
        if (s.nombre == sumidero) formato = s;
    return formato;
}

std::vector<std::string> orden_parec(const Servidor& servidor, const Sumidero& sumidero,
                                     std::chrono::milliseconds latencia) {
    // A short fragment: the sink renders at most about one fragment ahead of the clock.
    std::vector<std::string> orden{
        "parec",
        "-s",
        QFile::encodeName(servidor.direccion()).toStdString(),
        "-d",
        QFile::encodeName(sumidero.nombre + QStringLiteral(".monitor")).toStdString(),
        "--raw",
        "--format=s16le",
        "--rate=" + std::to_string(sumidero.rate),
        "--channels=" + std::to_string(sumidero.canales)};
    // Zero adds no option at all, which leaves the choice to parec.
    if (latencia.count() > 0) orden.push_back("--latency-msec=" + std::to_string(latencia.count()));
    return orden;
}

}  // namespace

// Delegates so that the format is looked up once and can be used twice in the base class's
// arguments.
Grabacion::Grabacion(const Servidor& servidor, const QString& sumidero,
                     std::chrono::milliseconds latencia)
    : Grabacion(servidor, formato_de(servidor, sumidero), latencia) {}

Grabacion::Grabacion(const Servidor& servidor, const Sumidero& formato,
                     std::chrono::milliseconds latencia)
    : Grabador(orden_parec(servidor, formato, latencia), servidor.entorno_cliente(), formato.rate,
               formato.canales) {}

}  // namespace pulse_prueba
