/*
 * Turns events into short notices for a screen reader and paints the latest one as a line of text.
 * The event methods word a notice and hand it to anunciar, which gives it at once through decir,
 * or queues it in en_espera_ while the espacio_ timer runs. Each notice given restarts that timer,
 * and its timeout takes the next from the queue, so notices come about ESPACIO_MS apart. The
 * reader is told by a name change event and gets the text from AccesibleAnuncios.
 */
#include "ui/anuncios.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include "core/events.h"
#include "core/servicios/alarmas.h"
#include "lang/formato.h"

namespace {

// A status object whose name is the notice: the pattern AT-SPI readers follow for live
// status text.
class AccesibleAnuncios : public QAccessibleWidget {
public:
    explicit AccesibleAnuncios(QWidget* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        const auto* a = static_cast<const Anuncios*>(widget());
        if (t == QAccessible::Name) return a->texto();
        if (t == QAccessible::Description) return a->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
};

// Null for other classes leaves them to the remaining factories and to Qt's own interfaces.
QAccessibleInterface* fabrica(const QString& clase, QObject* objeto) {
    if (clase == QLatin1String("Anuncios") && objeto && objeto->isWidgetType())
        return new AccesibleAnuncios(static_cast<QWidget*>(objeto));
    return nullptr;
}

}  // namespace

Anuncios::Anuncios(const lang::Textos& L_, QWidget* parent) : QWidget(parent), L(L_) {
    static const bool instalada = [] {
        QAccessible::installFactory(fabrica);
        return true;
    }();
    (void)instalada;
    setObjectName(QStringLiteral("anuncios"));
    setAccessibleDescription(L.A11Y_AVISOS);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    espacio_ = new QTimer(this);
    espacio_->setSingleShot(true);
    espacio_->setTimerType(Qt::PreciseTimer);
    espacio_->setInterval(ESPACIO_MS);
    connect(espacio_, &QTimer::timeout, this, &Anuncios::siguiente);
}

void Anuncios::anunciar(const QString& texto) {
    if (texto.isEmpty()) return;
    // A repeat of the notice just given while it still waits (a toast saying it again).
    if (!en_espera_.empty() && en_espera_.back() == texto) return;
    if (espacio_->isActive()) {
        // A reader that far behind is served by the latest notices, not the oldest.
        if (en_espera_.size() == EN_ESPERA_MAXIMO) en_espera_.pop_front();
        en_espera_.push_back(texto);
        return;
    }
    decir(texto);
}

void Anuncios::siguiente() {
    if (en_espera_.empty()) return;
    const QString texto = en_espera_.front();
    en_espera_.pop_front();
    decir(texto);
}

void Anuncios::decir(const QString& texto) {
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    // A repeat is skipped without starting the timer, so the next waiting notice must be tried
    // here, or the queue would stall until another notice came. The calls end at a new text or an
    // empty queue.
    if (texto == texto_ && ahora - cuando_ms_ < REPETIDO_MS) return siguiente();
    espacio_->start();
    texto_ = texto;
    cuando_ms_ = ahora;
    ++cuenta_;
    setToolTip(texto);
    update();
    // Sent once texto_ holds the new notice, so a reader that asks for the name on this event does
    // not get the previous one.
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
    emit anunciado(texto);
}

void Anuncios::canal(int estado, const QString& callsign) {
    // The callsign is part of the key, so a change of speaker is news: RX from A, then RX from B
    // gives two notices, while A reported twice gives one. A free channel has the empty key.
    const QString clave = estado == ev::RX   ? QStringLiteral("rx:") + callsign
                          : estado == ev::TX ? QStringLiteral("tx")
                                             : QString();
    if (clave == canal_) return;
    const bool estaba_ocupado = !canal_.isEmpty();
    canal_ = clave;
    if (estado == ev::RX)
        anunciar(lang::formato(L.A11Y_HABLANDO, callsign));
    else if (estado == ev::TX)
        anunciar(L.A11Y_TRANSMITIENDO);
    else if (estaba_ocupado)
        anunciar(L.A11Y_CANAL_LIBRE);
}

void Anuncios::conexion(bool conectado, const QString& sala) {
    // A disconnection leaves the channel unknown: the next over is news again.
    canal_.clear();
    anunciar(conectado ? lang::formato(L.A11Y_CONECTADO, sala) : QString(L.A11Y_DESCONECTADO));
}

void Anuncios::reconectando() {
    anunciar(L.A11Y_RECONECTANDO);
}

void Anuncios::aprs(const QString& origen, const QString& mensaje) {
    // The same words as the toast that may show it, so the two are one notice.
    anunciar(L.APRS_POPUP + origen + QStringLiteral(": ") + mensaje);
}

// All changes go out as one notice and take one place in the queue. An empty list joins to an
// empty text, which anunciar drops.
void Anuncios::vigiladas(const std::vector<CambioAlarma>& cambios) {
    QStringList partes;
    for (const CambioAlarma& c : cambios) {
        partes << (c.estado == QLatin1String("on")
                       ? lang::formato(L.A11Y_VIGILADA_ON, c.callsign, c.room)
                       : lang::formato(L.A11Y_VIGILADA_OFF, c.callsign));
    }
    anunciar(partes.join(QStringLiteral(". ")));
}

QSize Anuncios::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.averageCharWidth() * 30, fm.height() + 4};
}

void Anuncios::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // The 4 pixel margin on each side is the 8 taken from the width: at 208 wide, the text is cut
    // to 200.
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(texto_, Qt::ElideRight, width() - 8));
}
