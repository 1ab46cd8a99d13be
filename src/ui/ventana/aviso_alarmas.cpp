#include "ui/ventana/aviso_alarmas.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <exception>

#include "core/audio/audio.h"
#include "core/core.h"
#include "core/diagnostico.h"
#include "core/hilos/trabajos.h"
#include "core/servicios/alarmas.h"
#include "ui/ayudas.h"
#include "ui/dialogs_info.h"
#include "ui/dialogs_lista.h"

AvisoAlarmas::AvisoAlarmas(QWidget* ventana, Alarmas& alarmas, const lang::Textos& L_,
                           Servicios servicios)
    : QObject(ventana),
      ventana_(ventana),
      alarmas_(alarmas),
      L(L_),
      s_(std::move(servicios)),
      aviso_alarma_(new InfoDialog(ventana, L.TXT_ALARM_LOG, L, QString())) {
    aviso_alarma_->mensaje()->setObjectName(QStringLiteral("alarmas"));
    // Watched stations come and go while the operator types a contact or transmits: the
    // log shows beside the window and never takes the keyboard or the window's input.
    aviso_alarma_->setWindowModality(Qt::NonModal);
    aviso_alarma_->setAttribute(Qt::WA_ShowWithoutActivating);
}

bool AvisoAlarmas::procesar(const std::optional<std::vector<Whois>>& whois) {
    // A failed fetch says nothing about who left: no "off" alarms from it.
    if (!whois) return false;
    const std::vector<CambioAlarma> cambios = alarmas_.procesar(*whois);
    if (cambios.empty()) return false;
    if (s_.cambios) s_.cambios(cambios);
    if (s_.sonar) s_.sonar();
    // Open already: the same window, its text replaced in place.
    aviso_alarma_->mensaje()->setPlainText(alarmas_.texto());
    if (!aviso_alarma_->isVisible()) {
        // Where the window system activates every window it shows, the window the operator
        // was in is given back at once, and with it the field that had the keyboard.
        const QPointer<QWidget> activa = QApplication::activeWindow();
        aviso_alarma_->show();
        if (activa && activa != aviso_alarma_) activa->activateWindow();
    }
    aviso_alarma_->raise();
    return true;
}

void AvisoAlarmas::dialogo_alarmas() {
    ListaDialog dialogo(ventana_, L.TXT_ALARM, L, alarmas_.indicativos(),
                        mayusculas(new QLineEdit));
    if (!s_.ejecutar(dialogo)) return;
    const QStringList items = dialogo.items();
    alarmas_.set_indicativos(items);
    s_.guardar_alarmas(items);
}

void sonar_alarma() {
    const QString wav = core::resource_path(QStringLiteral("DATA/alarm.wav"));
    trabajos().lanzar([wav] {
        try {
            audio::play_wave(wav);
        } catch (const std::exception& e) {
            qCWarning(log_audio, "alarm sound: %s", e.what());
        }
    });
}
