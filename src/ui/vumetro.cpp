/*
 * Turns raw RMS and peak readings into a bar, a held mark and a clip lamp that answer at once and
 * die away with time. actualizar() does the falling, rounds the state to what can be seen and asks
 * for a repaint of the region that changed. paintEvent() then copies slices of cached pixmaps and
 * draws the mark, the readings and the lamp over them. Nothing here runs on a timer: the falling
 * happens inside actualizar(), so readings, even silent ones, have to keep coming until
 * en_reposo() is true.
 */
#include "ui/vumetro.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

constexpr double ESCALA_COMPLETA = 32768.0;
// One segment per dB, so this has to equal -MIN_DB: the cut in paintEvent() and the colours in
// pintar_segmentos() both count segments as whole dB.
constexpr int SEGMENTOS = 60;
constexpr int MARGEN = 3;

struct Zona {
    double limite;
    QColor color;
};
const std::array<Zona, 3>& zonas() {
    static const std::array<Zona, 3> z = {{{-18.0, QColor(0x3B, 0xD1, 0x6F)},
                                           {-6.0, QColor(0xFF, 0xB5, 0x47)},
                                           {0.0, QColor(0xE5, 0x38, 0x3B)}}};
    return z;
}

const QColor BORDE(0x2A, 0x2F, 0x36);
const QColor FONDO(0x07, 0x08, 0x0A);
const QColor MARCA(0xF5, 0xF2, 0xEA);
const QColor TEXTO_ESCALA(0x8E, 0x97, 0xA1);
const QColor APAGADO(0x5C, 0x64, 0x6E);
const QColor LAMPARA_APAGADA(0x16, 0x19, 0x1D);
const QColor ROJO(0xE5, 0x38, 0x3B);

// Rounds to the tenth the readings print, so a move from -12.31 to -12.33 costs no repaint.
double una_decimal(double v) {
    return std::round(v * 10.0) / 10.0;
}

double ahora_monotono() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QFont fuente(const char* familia, int puntos, bool negrita) {
    QFont f(QString::fromLatin1(familia), puntos);
    f.setBold(negrita);
    return f;
}

}  // namespace

Vumetro::Vumetro(QWidget* parent, Reloj reloj)
    : QWidget(parent),
      reloj_(reloj ? std::move(reloj) : Reloj(ahora_monotono)),
      lectura_(fuente("IBM Plex Mono", 11, true)),
      lectura_rms_(fuente("IBM Plex Mono", 7, false)),
      rotulo_clip_(fuente("IBM Plex Sans", 7, true)) {
    t_ultimo_ = reloj_();
    setMinimumSize(minimumSizeHint());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // It paints its parent's background itself: thirty repaints a second then draw the meter
    // alone, not the console (and its style sheet) under it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize Vumetro::sizeHint() const {
    return {400, 38};
}

QSize Vumetro::minimumSizeHint() const {
    return {250, 38};
}

// Full scale gives 0 dB and 16384 about -6.02. Silence gives minus infinity, which actualizar()
// raises to MIN_DB before storing it.
double Vumetro::a_db(double valor) {
    if (valor <= 0.0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(valor / ESCALA_COMPLETA);
}

// A limit belongs to its own zone: -18 is still green, -17.9 is amber. A level over 0 dB matches
// no zone and takes the last one, red.
QColor Vumetro::color_zona(double db) {
    for (const Zona& z : zonas()) {
        if (z.limite >= db) return z.color;
    }
    return zonas().back().color;
}

double Vumetro::x_db(const QRectF& barra, double db) {
    return barra.left() + (db - MIN_DB) / -MIN_DB * barra.width();
}

// A 400 px meter gets a bar of 400 - 140 - 6 = 254 px and steps of 4.23 px with a 1 px gap; at the
// minimum of 250 the step is 1.73 px and the gap is dropped.
QRectF Vumetro::barra(int ancho) {
    return QRectF(MARGEN, MARGEN, ancho - ANCHO_LECTURA - 2 * MARGEN, ALTO_BARRA);
}

double Vumetro::paso(const QRectF& barra) {
    return barra.width() / SEGMENTOS;
}

double Vumetro::hueco(double paso) {
    return paso > 4.0 ? 1.0 : 0.0;
}

// t_clip_ starts at -CLIP_SEGUNDOS, so even a clock reading 0 finds the lamp dark: 0 + 2 is not
// below 2.
bool Vumetro::clip() const {
    return reloj_() - t_clip_ < CLIP_SEGUNDOS;
}

bool Vumetro::en_reposo() const {
    return rms_ <= MIN_DB && pico_ <= MIN_DB && retenido_ <= MIN_DB && !clip();
}

void Vumetro::actualizar(double rms, double peak) {
    const double ahora = reloj_();
    const double dt = ahora - t_ultimo_;
    t_ultimo_ = ahora;

    // The highest of the new level, the old one after its fall, and the floor: rises show at once,
    // falls go at CAIDA whatever the call rate. From -10 dB, silence 0.033 s later leaves about
    // -10.5.
    rms_ = std::max({a_db(rms), rms_ - CAIDA * dt, MIN_DB});
    pico_ = std::max({a_db(peak), pico_ - CAIDA * dt, MIN_DB});
    // An equal peak also restarts the hold. Once the hold is over the mark sinks faster than the
    // peak bar, but never under it.
    if (pico_ >= retenido_) {
        retenido_ = pico_;
        t_retenido_ = ahora;
    } else if (ahora - t_retenido_ > RETENCION) {
        retenido_ = std::max(retenido_ - CAIDA_PICO * dt, pico_);
    }
    // The raw reading decides, not pico_, whose slow fall would keep relighting the lamp. -0.5 dB
    // is a peak of about 30935.
    if (a_db(peak) >= CLIP_DB) t_clip_ = ahora;

    const Mostrado mostrado{una_decimal(rms_), una_decimal(pico_), una_decimal(retenido_), clip()};
    if (mostrado != dibujado_) {
        const QRegion region = dibujado_ ? cambiado(*dibujado_, mostrado) : QRegion(rect());
        dibujado_ = mostrado;
        update(region);
    }
}

QRegion Vumetro::cambiado(const Mostrado& antes, const Mostrado& ahora) const {
    QRegion r;
    if (std::get<3>(antes) != std::get<3>(ahora)) r |= lampara().toAlignedRect();
    if (std::get<0>(antes) != std::get<0>(ahora) || std::get<1>(antes) != std::get<1>(ahora) ||
        std::get<2>(antes) != std::get<2>(ahora)) {
        // The bar with its frame and the held mark, which reach past it; the readings.
        const QRectF b = barra(width());
        r |= b.adjusted(-MARGEN, -MARGEN, MARGEN, MARGEN).toAlignedRect();
        r |= lecturas(b).toAlignedRect();
    }
    return r;
}

void Vumetro::paintEvent(QPaintEvent* event) {
    const QRectF b = barra(width());
    const QWidget* debajo = parentWidget() ? parentWidget() : this;
    const Capas& c = capas(b, debajo->palette().brush(debajo->backgroundRole()));
    QPainter p(this);
    // The background comes with the layer: whatever the repaint reaches is covered.
    p.drawPixmap(0, 0, c.apagado);
    // Segment i is dim below the peak and bright below the RMS: whole segments, so each
    // layer is cut in the gap after the last one lit.
    const auto hasta = [&](const QPixmap& capa, double db) {
        // A segment begun counts whole: -20.5 dB gives ceil(39.5) = 40 segments, MIN_DB gives
        // none, and the clamp stops levels over 0 dB at 60.
        const int n = std::clamp(int(std::ceil(db - MIN_DB)), 0, SEGMENTOS);
        if (n == 0) return;
        const QRectF lit(b.left(), b.top(), n * paso(b), b.height());
        p.save();
        p.setClipRect(lit);
        p.drawPixmap(0, 0, capa);
        p.restore();
    };
    hasta(c.medio, pico_);
    hasta(c.lleno, rms_);
    p.setRenderHint(QPainter::Antialiasing);
    pintar_marca(p, b);
    pintar_lecturas(p, b, event->region());
}

const Vumetro::Capas& Vumetro::capas(const QRectF& b, const QBrush& fondo) {
    const qreal dpr = devicePixelRatioF();
    // A resize, a screen with another pixel ratio or a new background makes the layers stale; the
    // level never does.
    if (capas_.tam != size() || capas_.dpr != dpr || capas_.fondo != fondo) {
        capas_ = {size(), dpr, fondo, capa(b, fondo, 30), capa(b, fondo, 120), capa(b, fondo, 255)};
    }
    return capas_;
}

QPixmap Vumetro::capa(const QRectF& b, const QBrush& fondo, int alfa) const {
    const qreal dpr = devicePixelRatioF();
    QPixmap px(size() * dpr);
    px.setDevicePixelRatio(dpr);
    // A new pixmap holds undefined pixels, and a see-through brush would blend with them.
    if (!fondo.isOpaque()) px.fill(Qt::transparent);
    QPainter p(&px);
    p.fillRect(QRect(QPoint(0, 0), size()), fondo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(BORDE);
    p.setBrush(FONDO);
    p.drawRoundedRect(b.adjusted(-2, -2, 2, 2), 3, 3);
    pintar_segmentos(p, b, alfa);
    pintar_escala(p, b);
    return px;
}

void Vumetro::pintar_segmentos(QPainter& p, const QRectF& b, int alfa) const {
    const double s = paso(b);
    const double g = hueco(s);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < SEGMENTOS; ++i) {
        // The colour is that of the segment's upper end: segment 41 ends at -18 and is green, 42
        // ends at -17 and is amber.
        QColor c = color_zona(MIN_DB + i + 1);
        c.setAlpha(alfa);
        p.setBrush(c);
        // Half the gap on each side puts the cut at n * paso in the middle of a gap.
        p.drawRect(QRectF(b.left() + i * s + g / 2, b.top(), s - g, b.height()));
    }
}

void Vumetro::pintar_marca(QPainter& p, const QRectF& b) const {
    if (retenido_ <= MIN_DB) return;
    p.setPen(Qt::NoPen);
    p.setBrush(MARCA);
    p.drawRect(QRectF(x_db(b, retenido_) - 1.5, b.top() - 1, 3, b.height() + 2));
}

void Vumetro::pintar_escala(QPainter& p, const QRectF& b) const {
    const QFont f = fuente("IBM Plex Sans", 7, false);
    const QFontMetricsF fm(f, this);
    p.setFont(f);
    p.setPen(TEXTO_ESCALA);
    const double base = b.bottom() + 7 + fm.ascent();
    for (int valor : ESCALA) {
        const double x = x_db(b, valor);
        p.drawLine(QPointF(x, b.bottom() + 3), QPointF(x, b.bottom() + 6));
        const QString texto = QString::number(valor);
        const double ancho = fm.horizontalAdvance(texto);
        const double tx = std::max(0.0, std::min(x - ancho / 2, b.right() + 2 - ancho));
        p.drawText(QPointF(tx, base), texto);
    }
}

void Vumetro::pintar_lecturas(QPainter& p, const QRectF& b, const QRegion& zona) {
    const QRectF zona_lecturas = lecturas(b);
    const QRectF lectura(zona_lecturas.left(), 0, zona_lecturas.width(), 21);
    const QRectF lamp = lampara();
    // Most repaints are of the level alone: what they do not reach is not drawn at all.
    if (zona.intersects(lamp.toAlignedRect())) {
        const bool lit = clip();
        p.setPen(lit ? ROJO : BORDE);
        p.setBrush(lit ? ROJO : LAMPARA_APAGADA);
        p.drawRoundedRect(lamp, 3, 3);
        p.setPen(lit ? QColor(Qt::white) : APAGADO);
        rotulo_clip_.escribir(p, lamp, Qt::AlignCenter, QStringLiteral("CLIP"));
    }
    if (!zona.intersects(zona_lecturas.toAlignedRect())) return;
    // MIN_DB stands for whatever lies at or below the scale, so it reads as -∞, not -60.0.
    if (retenido_ > MIN_DB) {
        p.setPen(color_zona(retenido_));
        lectura_.escribir(p, lectura, Qt::AlignRight | Qt::AlignVCenter,
                          QString::asprintf("%.1f dB", retenido_));
    } else {
        p.setPen(APAGADO);
        lectura_.escribir(p, lectura, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("-∞ dB"));
    }

    p.setPen(TEXTO_ESCALA);
    const QString rms =
        rms_ > MIN_DB ? QString::asprintf("RMS %.1f", rms_) : QStringLiteral("RMS -∞");
    lectura_rms_.escribir(p, QRectF(lectura.left(), 21, lectura.width(), 15),
                          Qt::AlignRight | Qt::AlignVCenter, rms);
}

// At 400 px the bar ends at 257, the readings run from 265 to 352 and the lamp starts at 358. The
// 87 px width and the 6 px before the lamp hold for other meter widths too.
QRectF Vumetro::lecturas(const QRectF& b) const {
    const double x0 = b.right() + 8;
    return QRectF(x0, 0, width() - x0 - 48, 36);
}

QRectF Vumetro::lampara() const {
    return QRectF(width() - 42, 3, 39, 16);
}

// The metrics drawText places a line by, so the text stands where it always stood.
Vumetro::Rotulos::Rotulos(const QFont& fuente)
    : fuente_(fuente), alto_(QFontMetricsF(fuente_).height()) {}

void Vumetro::Rotulos::escribir(QPainter& p, const QRectF& caja, Qt::Alignment alineacion,
                                const QString& texto) {
    // The key is the text alone: the font is fixed per object, and the colour comes from the
    // painter's pen at draw time. Entries are never dropped, so only texts from a small set belong
    // here.
    auto it = hechos_.find(texto);
    if (it == hechos_.end()) {
        QStaticText t(texto);
        t.setTextFormat(Qt::PlainText);
        t.setPerformanceHint(QStaticText::AggressiveCaching);
        t.prepare(QTransform(), fuente_);
        it = hechos_.insert(texto, {t, QFontMetricsF(fuente_).horizontalAdvance(texto)});
    }
    double x = caja.left();
    if (alineacion & Qt::AlignRight) x = caja.right() - it->ancho;
    if (alineacion & Qt::AlignHCenter) x = caja.left() + (caja.width() - it->ancho) / 2;
    p.setFont(fuente_);
    p.drawStaticText(QPointF(x, caja.top() + (caja.height() - alto_) / 2), it->texto);
}

bool Vumetro::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !ayuda_) return QWidget::event(event);
    const QString texto = ayuda_();
    // An empty text also closes a tooltip still open from an earlier request.
    if (texto.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), texto, this);
    }
    return true;
}
