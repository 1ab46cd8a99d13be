/*
 * Turns each fetched station list into alarm notices and lets the operator edit the watched
 * callsigns. Alarmas compares the lists and holds the log text; this class passes the changes on,
 * asks for the sound and shows the log in one dialog that it reuses.
 */
#include "ui/aviso_alarmas.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <exception>

#include "core/audio/audio.h"
#include "core/core.h"
#include "core/servicios/alarmas.h"
#include "ui/ayudas.h"
#include "ui/dialogs_info.h"
#include "ui/dialogs_lista.h"
#include "ui/trabajos.h"

AvisoAlarmas::AvisoAlarmas(QWidget* ventana, Alarmas& alarmas, const lang::Textos& L_,
                           Servicios servicios)
    : QObject(ventana),
      ventana_(ventana),
      alarmas_(alarmas),
      L(L_),
      s_(std::move(servicios)),
      aviso_alarma_(new InfoDialog(ventana, L.TXT_ALARM_LOG, L, QString())) {
    aviso_alarma_->mensaje()->setObjectName(QStringLiteral("alarmas"));
    // The main window takes no input until the log is accepted; open() returns at once.
    aviso_alarma_->setWindowModality(Qt::WindowModal);
}

bool AvisoAlarmas::procesar(const std::optional<std::vector<Whois>>& whois) {
    // A failed fetch says nothing about who left: no "off" alarms from it.
    if (!whois) return false;
    const std::vector<CambioAlarma> cambios = alarmas_.procesar(*whois);
    if (cambios.empty()) return false;
    // The notice and the sound are optional callbacks; the log is shown either way.
    if (s_.cambios) s_.cambios(cambios);
    if (s_.sonar) s_.sonar();
    // If the log is still open from an earlier alarm, its text is replaced and the same dialog
    // comes to the front.
    aviso_alarma_->mensaje()->setPlainText(alarmas_.texto());
    aviso_alarma_->open();
    aviso_alarma_->raise();
    aviso_alarma_->activateWindow();
    aviso_alarma_->setFocus();
    return true;
}

void AvisoAlarmas::dialogo_alarmas() {
    ListaDialog dialogo(ventana_, L.TXT_ALARM, L, alarmas_.indicativos(), mayusculas(new QLineEdit));
    // A dialog not accepted leaves both the watched list and the saved one as they were. Unlike
    // the callbacks above, ejecutar and guardar_alarmas are called unchecked, so both must be set.
    if (!s_.ejecutar(dialogo)) return;
    const QStringList items = dialogo.items();
    alarmas_.set_indicativos(items);
    s_.guardar_alarmas(items);
}

void sonar_alarma() {
    const QString wav = core::resource_path(QStringLiteral("DATA/alarm.wav"));
    // Played as a job so the caller does not wait for the sound; a playback failure ends here as a
    // line on stderr.
    trabajos().lanzar([wav] {
        try {
            audio::play_wave(wav);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "alarm sound: %s\n", e.what());
        }
    });
}
