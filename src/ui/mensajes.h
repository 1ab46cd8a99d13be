#pragma once
// Operator texts of failures, filled in from the language's table.
#include <QDir>
#include <QString>
#include <optional>

#include "core/config.h"
#include "core/events.h"
#include "core/registros.h"
#include "lang/formato.h"
#include "lang/textos.h"

namespace mensajes {

inline QString ajustes_no_guardados(const lang::Textos& L, const QString& archivo) {
    return lang::formato(L.AJUSTES_NO_GUARDADOS, QDir::toNativeSeparators(archivo));
}

inline QString credenciales_no_guardadas(const lang::Textos& L) {
    return L.CREDENCIALES_NO_GUARDADAS;
}

// A save that failed, told by what refused it: the file, else the credential store.
inline QString no_guardado(const lang::Textos& L, const Config::Guardado& g,
                           const QString& archivo) {
    return g.archivo ? credenciales_no_guardadas(L) : ajustes_no_guardados(L, archivo);
}

inline QString almacen_ausente(const lang::Textos& L) {
    return L.ALMACEN_AUSENTE;
}

// The reason in the interface language where the program knows it, else as the transfer
// or the disk told it.
inline QString registro_no_descargado(const lang::Textos& L, const QString& direccion,
                                      const QString& motivo,
                                      FalloDescarga fallo = FalloDescarga::red) {
    QString razon = motivo;
    if (fallo == FalloDescarga::disco_lleno) razon = L.DISCO_LLENO;
    if (fallo == FalloDescarga::demasiado_grande) razon = L.DESCARGA_DEMASIADO_GRANDE;
    if (fallo == FalloDescarga::no_valido) razon = L.REGISTRO_NO_VALIDO;
    return lang::formato(L.REGISTRO_NO_DESCARGADO, direccion, razon);
}

// A sound device as set: its index, a colon and its name; nothing set is the default.
inline QString nombre_audio(const lang::Textos& L, const QString& guardado) {
    if (guardado.isEmpty()) return L.AUDIO_PREDETERMINADO;
    const int dos_puntos = guardado.indexOf(QLatin1Char(':'));
    return dos_puntos < 0 ? guardado : guardado.mid(dos_puntos + 1);
}

// A sound device the voice client could not open or read ("Audio: " and the sound
// system's text, as the client reports it), told with the devices set and what to do.
// Nothing for any other failure.
inline std::optional<QString> audio_no_abre(const lang::Textos& L, const QString& fallo,
                                            const QString& salida, const QString& entrada) {
    const QString prefijo = QStringLiteral("Audio: ");
    if (!fallo.startsWith(prefijo)) return std::nullopt;
    return lang::formato(L.AUDIO_NO_ABRE, fallo.mid(prefijo.size()), nombre_audio(L, salida),
                         nombre_audio(L, entrada), L.TAB_SETTING);
}

// A sound device that failed, as the client tells it: one that would not open, with the
// devices set; one that stopped while in use, by its name.
inline QString fallo_audio(const lang::Textos& L, const ev::FalloAudio& f, const QString& salida,
                           const QString& entrada) {
    if (f.cuando == ev::FalloAudio::Cuando::al_abrir)
        return lang::formato(L.AUDIO_NO_ABRE, f.causa, nombre_audio(L, salida),
                             nombre_audio(L, entrada), L.TAB_SETTING);
    return lang::formato(f.entrada ? L.AUDIO_FALLA_ENTRADA : L.AUDIO_FALLA_SALIDA,
                         nombre_audio(L, f.dispositivo), f.causa, L.TAB_SETTING);
}

// What the window shows for an `error` event.
inline QString de_error(const lang::Textos& L, const ev::error& e, const QString& salida,
                        const QString& entrada) {
    if (e.audio) return fallo_audio(L, *e.audio, salida, entrada);
    return audio_no_abre(L, e.mensaje, salida, entrada).value_or(e.mensaje);
}

// A failure of a file the operator may need to find: the file first, then what went wrong.
inline QString en_archivo(const QString& archivo, const QString& fallo) {
    return QDir::toNativeSeparators(archivo) + QStringLiteral("\n") + fallo;
}

inline QString grabacion_no_guardada(const lang::Textos& L, const QString& archivo) {
    return lang::formato(L.GRABACION_NO_GUARDADA, QDir::toNativeSeparators(archivo));
}

}  // namespace mensajes
