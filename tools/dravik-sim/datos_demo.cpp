/*
 * Fills a folder with the settings, logbook and contest that a demo session starts from, and can
 * be run again on the same folder. preparar() writes config.ini first, then points DRAVIK_BASE_DIR
 * at the folder, and only after that starts the core and creates the stores, which look for their
 * files there. Any step that fails ends it through fallar(); what was written before stays on
 * disk.
 */
#include "datos_demo.h"

#include <QDir>
#include <QFile>

#include "core/concursos/concursos.h"
#include "core/core.h"
#include "core/ini.h"
#include "core/logbook/logbook.h"

namespace sim {
namespace {

// Always returns false, so a caller can set the text and leave in one statement. A null error
// drops the text.
bool fallar(QString* error, const QString& texto) {
    if (error) *error = texto;
    return false;
}

}  // namespace

bool preparar(const Demo& demo, QString* error) {
    const QDir carpeta(demo.carpeta);
    // mkpath makes demo.carpeta along the way and also succeeds when the folders already exist.
    if (!QDir().mkpath(carpeta.filePath(QStringLiteral("DATABASE"))))
        return fallar(error, QStringLiteral("cannot make %1").arg(demo.carpeta));
    const QString ini = carpeta.filePath(QStringLiteral("config.ini"));
    // Must be asked before doc.escribir() creates the file, or a new folder would never get its
    // first settings.
    const bool nueva = !QFile::exists(ini);
    // Starting from the present file keeps the keys not written below; without one the document
    // starts empty.
    IniDocumento doc = IniDocumento::leer(ini).value_or(IniDocumento());
    const auto poner = [&](const char* seccion, const char* clave, const QString& valor) {
        doc.poner(QLatin1String(seccion), QLatin1String(clave), valor);
    };
    // What the network decides is written every time; the rest only in a new folder, so
    // what the operator changed in the demo stays.
    poner("DEFAULTS", "myCall", demo.operador);
    poner("DEFAULTS", "dmrID", QString::number(demo.operador_dmrid));
    poner("DEFAULTS", "master", demo.direccion);
    poner("DEFAULTS", "language", demo.idioma);
    poner("APRS", "host", demo.direccion);
    if (nueva) {
        poner("DEFAULTS", "message", QStringLiteral("Demo station"));
        poner("DEFAULTS", "beep", QStringLiteral("1"));
        poner("AUTO", "chkbox_auto", QStringLiteral("1"));
        poner("AUTO", "room", demo.sala);
        poner("AUTO", "alarms", demo.alarmas.join(u','));
        poner("SCAN", "rooms", QStringLiteral("ARGENTINA,LATAM,ESPANA"));
        poner("APRS", "chkbox_aprs", QStringLiteral("1"));
        poner("APRS", "latitude", QStringLiteral("-34.60"));
        poner("APRS", "longitude", QStringLiteral("-58.38"));
        poner("APRS", "SSID", QStringLiteral("11"));
    }
    if (!doc.escribir(ini)) return fallar(error, QStringLiteral("cannot write %1").arg(ini));

    // The stores find their files under BASE_DIR.
    qputenv("DRAVIK_BASE_DIR", QFile::encodeName(carpeta.absolutePath()));
    core::iniciar(nullptr);
    if (auto r = logbook::crear(); !r) return fallar(error, r.error().texto());
    if (auto r = concursos::crear(); !r) return fallar(error, r.error().texto());
    const auto hay = concursos::concursos();
    if (!hay) return fallar(error, hay.error().texto());
    // Added only when the store holds no contest at all, so a second run makes no duplicate and
    // leaves the operator's own contests alone.
    if (hay->isEmpty()) {
        concursos::DatosConcurso c;
        c.nombre = QStringLiteral("Demo contest");
        c.activo = true;
        c.banda = QStringLiteral("2m");
        c.modo = QStringLiteral("FM");
        c.frecuencia = QStringLiteral("145.500");
        c.msg_duplicado = QStringLiteral("{CALL} ya registrado, 73");
        const auto id = concursos::guardar_concurso(c);
        if (!id) return fallar(error, id.error().texto());
        // The phrase refers to its contest by *id, so the contest has to be stored first.
        const auto frase = concursos::guardar_consigna(
            {*id, demo.frase_concurso, QStringLiteral("QSL {CALL} nro {NRO} {FECHA} {HORA}"),
             false});
        if (!frase) return fallar(error, frase.error().texto());
    }
    return true;
}

}  // namespace sim
