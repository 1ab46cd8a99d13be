/*
 * Lays out the status bar and keeps its clocks and APRS notice up to date. The constructor builds
 * the widgets, with the notice hidden and its blink timer stopped; avisar_aprs then hands both to
 * an AvisoAprs. That call has to come before the first aprs_recibido, which uses the object it
 * makes, while aprs_visto may come earlier and then does nothing.
 */
#include "ui/ventana/barra_estado.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "core/config.h"
#include "lang/textos.h"
#include "ui/anuncios.h"
#include "ui/ayudas.h"
#include "ui/lcd.h"
#include "ui/tabs/aprs_aviso.h"

namespace {

LCD* lcd_reloj() {
    auto* r = new LCD;
    r->setObjectName(QStringLiteral("reloj"));
    r->setAlignment(Qt::AlignCenter);
    return r;
}

}  // namespace

BarraEstado::BarraEstado(QStatusBar* barra, const Config& cfg, const lang::Textos& L_,
                         std::function<void()> ir_a_aprs, QObject* parent)
    : QObject(parent), cfg_(cfg), L(L_) {
    barra->setSizeGripEnabled(false);
    auto* titulo_utc = new QLabel(QStringLiteral("UTC"));
    titulo_utc->setObjectName(QStringLiteral("reloj_titulo"));
    reloj_utc_ = lcd_reloj();
    aviso_aprs_ = new QPushButton;
    aviso_aprs_->setObjectName(QStringLiteral("aviso_aprs"));
    aviso_aprs_->hide();
    connect(aviso_aprs_, &QPushButton::clicked, this, std::move(ir_a_aprs));
    barra->addWidget(titulo_utc);
    barra->addWidget(reloj_utc_);
    barra->addWidget(aviso_aprs_);
    anuncios_ = new Anuncios(L);
    // The stretch of 1 gives this line the width the other widgets leave over.
    barra->addWidget(anuncios_, 1);

    titulo_local_ = new QLabel;
    titulo_local_->setObjectName(QStringLiteral("reloj_titulo"));
    reloj_local_ = lcd_reloj();
    // Permanent widgets sit at the right end, where the bar's temporary messages do not cover
    // them.
    barra->addPermanentWidget(titulo_local_);
    barra->addPermanentWidget(reloj_local_);

    parpadeo_ = new QTimer(this);
    parpadeo_->setInterval(500);
    connect(parpadeo_, &QTimer::timeout, this, [this] {
        // Each timeout flips the property, so a full blink, on and off, lasts two intervals: one
        // second.
        repolish(aviso_aprs_, "parpadeo", !aviso_aprs_->property("parpadeo").toBool());
    });
}

void BarraEstado::avisar_aprs(QTabWidget* tabs, QWidget* pestana,
                              std::function<void(const QString& texto)> toast) {
    nuevos_ = new AvisoAprs({tabs, pestana, aviso_aprs_, parpadeo_, std::move(toast), L.APRS_POPUP},
                            this);
}

void BarraEstado::aprs_recibido(const QString& origen, const QString& mensaje) {
    anuncios_->aprs(origen, mensaje);
    nuevos_->recibido(origen, mensaje);
}

void BarraEstado::aprs_visto() {
    if (nuevos_) nuevos_->limpiar();
}

// The title is set again on each call, so a changed location shows without a restart.
void BarraEstado::reloj() {
    titulo_local_->setText(cfg_.get(&Ajustes::location) == QLatin1String("International")
                               ? QStringLiteral("LT")
                               : QStringLiteral("HORA LOCAL"));
    // Both clocks come from one reading, so they cannot differ by a second: at UTC+2, 14:05:09
    // local shows with 12:05:09 UTC.
    const QDateTime ahora = QDateTime::currentDateTime();
    reloj_local_->setText(ahora.toString(QStringLiteral("HH:mm:ss")));
    reloj_utc_->setText(ahora.toUTC().toString(QStringLiteral("HH:mm:ss")));
}
