/*
 * Draws the transmit console and turns channel events into its button, clock and meter.
 * cambio_estado records the state and the moment it began; reloj() works out the seconds from
 * those two, so a late or extra call does no harm. The meter runs on its own timer, which stops
 * itself at rest and is started again by the next channel event. Clicks go out through the
 * services, except mute and AGC, which change the shared flag and the settings here.
 */
#include "ui/ventana/consola.h"

#include <QDateTime>
#include <QGridLayout>
#include <QIcon>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "core/config.h"
#include "core/core.h"
#include "core/events.h"
#include "lang/textos.h"
#include "ui/accesibilidad.h"
#include "ui/ayuda_voz.h"
#include "ui/ayudas.h"
#include "ui/lcd.h"
#include "ui/mensajes.h"
#include "ui/vumetro.h"

namespace {

double ahora_epoch() {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// Pads with zeros to three digits and never cuts: 7 gives "007", 1234 stays "1234".
QString tres_cifras(qint64 n) {
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

}  // namespace

Consola::Consola(Config& cfg, const lang::Textos& L_, std::atomic<bool>& silencio, Servicios s,
                 QWidget* parent)
    : QFrame(parent),
      cfg_(cfg),
      L(L_),
      silencio_(silencio),
      s_(std::move(s)),
      estado_(ev::IDLE),
      inicio_(ahora_epoch()) {
    setObjectName(QStringLiteral("consola"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 10);

    vumetro_ = new Vumetro;
    // The tooltip figures are optional: without this service the meter works and is simply not
    // linked to them.
    if (s_.cifras_voz) ayuda_voz::enlazar(*vumetro_, L, s_.cifras_voz);
    grid->addWidget(vumetro_, 0, 0);
    contador_ = new LCD(QStringLiteral("000"));
    contador_->setObjectName(QStringLiteral("timer"));
    contador_->setAlignment(Qt::AlignCenter);
    grid->addWidget(contador_, 0, 1, 1, 2, Qt::AlignCenter);

    transmit_ = new QPushButton(cfg_.get(&Ajustes::my_call));
    transmit_->setObjectName(QStringLiteral("transmit"));
    // Disabled until conexion(true), or a channel event that allows transmitting, enables it.
    transmit_->setEnabled(false);
    connect(transmit_, &QPushButton::clicked, this, [this] { s_.ptt_toggle(); });
    grid->addWidget(transmit_, 1, 0);

    mute_ = new QPushButton;
    mute_->setIcon(icono("spk_on.svg"));
    mute_->setIconSize(QSize(24, 24));
    connect(mute_, &QPushButton::clicked, this, [this] { mute(); });
    grid->addWidget(mute_, 1, 1);

    agc_ = new QPushButton(QStringLiteral("AGC"));
    agc_->setObjectName(QStringLiteral("agc"));
    agc_->setToolTip(L.AGC_TOOLTIP);
    agc_->setProperty("activo", cfg_.get(&Ajustes::agc));
    connect(agc_, &QPushButton::clicked, this, [this] { agc(); });
    grid->addWidget(agc_, 1, 2);

    // As tall as the transmit button, whose height the style sheet gives, whenever that comes.
    for (QPushButton* b : {mute_, agc_}) {
        // Ignored makes the layout disregard the button's own height hint, so the row takes its
        // height from the transmit button and these two fill it.
        b->setSizePolicy(b->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    }
    grid->setColumnStretch(0, 1);
    accesibilidad::nombrar_consola(L, transmit_, mute_, agc_, vumetro_, contador_);

    timer_medidor_ = new QTimer(this);
    // 33 ms is about thirty readings a second.
    timer_medidor_->setInterval(33);
    connect(timer_medidor_, &QTimer::timeout, this, [this] {
        const auto [rms, pico] = s_.leer_nivel();
        vumetro_->actualizar(rms, pico);
        // Idle with the meter dark, thirty wake-ups a second would change nothing on screen.
        // A frame heard or sent turns the channel to RX or TX first, and that event starts
        // the meter again; the measurement kept meanwhile is the first reading.
        if (estado_ == ev::IDLE && vumetro_->en_reposo()) timer_medidor_->stop();
    });
    timer_medidor_->start();
}

bool Consola::medidor_en_marcha() const {
    return timer_medidor_->isActive();
}

// The state and start time are stored before reloj() runs, because it reads both. An event that
// repeats the current state also restarts the count.
void Consola::cambio_estado(const ev::estado& e) {
    estado_ = e.estado;
    // A running timer is left alone, since start() would begin its interval again.
    if (!timer_medidor_->isActive()) timer_medidor_->start();
    inicio_ = ahora_epoch();
    const QString texto = e.callsign + QStringLiteral(" \u2192 ") + e.room;
    if (e.estado == ev::RX) {
        transmit_->setText(texto);
        // While a station is heard the button only shows who speaks and where; a click cannot
        // start transmitting.
        transmit_->setEnabled(false);
        repolish(transmit_, "estado", QStringLiteral("rx"));
    } else if (e.estado == ev::TX) {
        transmit_->setText(texto);
        // Stays enabled in TX so that a second click can reach ptt_toggle.
        transmit_->setEnabled(true);
        repolish(transmit_, "estado", QStringLiteral("tx"));
    } else {
        transmit_->setText(cfg_.get(&Ajustes::my_call));
        // The link is asked for again here, so an idle event that comes after a disconnection does
        // not enable the button.
        transmit_->setEnabled(s_.conectado());
        repolish(transmit_, "estado", QStringLiteral("idle"));
    }
    reloj();
    s_.anunciar_canal(e.estado, e.callsign);
    accesibilidad::estado_transmit(L, transmit_, e.estado, e.callsign);
}

void Consola::conexion(bool conectado) {
    transmit_->setEnabled(conectado);
}

void Consola::poner_call(const QString& my_call) {
    transmit_->setText(my_call);
}

void Consola::enfocar_transmit() {
    transmit_->setFocus(Qt::ShortcutFocusReason);
}

void Consola::reloj() {
    // The cast drops the fraction: 12.9 s after the change still counts as 12.
    const qint64 pasados = static_cast<qint64>(ahora_epoch() - inicio_);
    bool alerta = false;
    if (estado_ == ev::RX) {
        contador_->setText(tres_cifras(pasados));
    } else if (estado_ == ev::TX) {
        // Held at 0 once the limit is passed. With a limit of 180 s, 150 s of transmission leave
        // 30 and the alert comes on; at 149 s, 31 are left and it is still off.
        const qint64 quedan = std::max<qint64>(cfg_.tot_segundos() - pasados, 0);
        contador_->setText(tres_cifras(quedan));
        alerta = quedan <= 30;
    } else {
        contador_->setText(QStringLiteral("000"));
    }
    // Restyled only when the alert changes, not on each tick. Before the first change the property
    // is unset, which reads as false.
    if (contador_->property("alerta").toBool() != alerta) repolish(contador_, "alerta", alerta);
}

void Consola::mute() {
    const bool silenciado = !silencio_.load();
    silencio_.store(silenciado);
    mute_->setIcon(icono(silenciado ? "spk_off.svg" : "spk_on.svg"));
    accesibilidad::estado_mute(L, mute_, silenciado);
}

void Consola::agc() {
    const bool activo = !cfg_.get(&Ajustes::agc);
    // The new value is set before saving and is not undone if the save fails: the operator is
    // told, and the button still shows the value now in the settings.
    cfg_.set(&Ajustes::agc, activo);
    if (const Config::Guardado g = cfg_.guardar(); !g)
        s_.fallo(mensajes::no_guardado(L, g, cfg_.archivo()));
    repolish(agc_, "activo", activo);
}
