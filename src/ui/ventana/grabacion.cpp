/*
 * Handles the REC button: a press either saves what was recorded or flips the recording flag.
 */
#include "ui/ventana/grabacion.h"

#include "core/audio/recorder.h"
#include "ui/mensajes.h"

std::optional<bool> pulsar_rec(Recorder& rec, const Cuadros& cuadros, const lang::Textos& L,
                               QWidget* ventana) {
    if (rec.activo.load() && rec.muestras() > 0) {
        QString archivo = cuadros.guardar_archivo(ventana, QStringLiteral("REC"), QString(),
                                                  QStringLiteral("WAV Audio Files (*.wav)"), true);
        if (archivo.isEmpty()) return std::nullopt;
        // A typed "qso" becomes "qso.wav"; "qso.WAV" stays as it is.
        if (!archivo.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
            archivo += QStringLiteral(".wav");
        // Stopped after the file is chosen, so a cancel leaves it running, and before the samples
        // are written.
        rec.activo.store(false);
        if (!rec.guardar(archivo)) {
            cuadros.error(ventana, QStringLiteral("Error"),
                          mensajes::grabacion_no_guardada(L, archivo));
        }
    } else {
        rec.activo.store(!rec.activo.load());
    }
    return rec.activo.load();
}
