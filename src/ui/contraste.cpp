#include "ui/contraste.h"

#include <QColor>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace contraste {

namespace {

std::atomic<bool> activo_{false};

// The palette taken at start-up; read on the interface thread only.
QPalette& paleta_plataforma() {
    static QPalette p;
    return p;
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminancia(const QColor& c) {
    auto canal = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

double razon(const QColor& a, const QColor& b) {
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black on white is 21; the plain light palettes stay near 18 and dark themes lower.
constexpr double RAZON_ALTA = 19.0;

enum class Uso { texto, fondo, borde, otro };

Uso uso(const QString& propiedad) {
    if (propiedad == u"color" || propiedad == u"selection-color") return Uso::texto;
    if (propiedad.startsWith(u"border")) return Uso::borde;
    if (propiedad.startsWith(u"background") || propiedad.endsWith(u"background-color"))
        return Uso::fondo;
    return Uso::otro;
}

// The sheet's own colours by what they are for (its header names them): the page, panels
// and buttons, lists, and the accents (amber, and the red and green of the states).
QPalette::ColorRole fondo(const QColor& c) {
    static const QList<QPair<QRgb, QPalette::ColorRole>> propios = {
        {0x07080A, QPalette::Window},    {0x101215, QPalette::Window},
        {0x0D0F12, QPalette::Base},      {0x121519, QPalette::AlternateBase},
        {0x1E2227, QPalette::Button},    {0x343A42, QPalette::Button},
        {0xFFB547, QPalette::Highlight}, {0xFFC56E, QPalette::Highlight},
        {0xE5383B, QPalette::Highlight}, {0x3BD16F, QPalette::Highlight},
    };
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    for (const auto& [color, rol] : propios)
        if (color == rgb) return rol;
    // Another sheet's colour: anything much brighter than a panel is an accent.
    return luminancia(c) > 0.1 ? QPalette::Highlight : QPalette::Window;
}

// Text on an accent is the sheet's black or white; other text lies on the rule's own
// background, or on the page.
QPalette::ColorRole texto(const QColor& c, std::optional<QPalette::ColorRole> bajo) {
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    if (bajo == QPalette::Highlight || rgb == 0x07080A || rgb == 0xFFFFFF)
        return QPalette::HighlightedText;
    if (bajo == QPalette::Button) return QPalette::ButtonText;
    if (bajo == QPalette::Base || bajo == QPalette::AlternateBase) return QPalette::Text;
    return QPalette::WindowText;
}

const QRegularExpression& re_color() {
    static const QRegularExpression re(
        QStringLiteral(R"(#[0-9A-Fa-f]{6}\b|#[0-9A-Fa-f]{3}\b|rgba?\([^)]*\))"));
    return re;
}

QColor leer(const QString& t) {
    if (!t.startsWith(u"rgb")) return QColor(t);
    const QString dentro = t.mid(t.indexOf(u'(') + 1).chopped(1);
    const QStringList partes = dentro.split(u',');
    if (partes.size() < 3) return {};
    return QColor(partes[0].trimmed().toInt(), partes[1].trimmed().toInt(),
                  partes[2].trimmed().toInt());
}

struct Declaracion {
    QString escrita;    // the property as written, blanks included
    QString propiedad;  // trimmed, lower case; empty for text that is no declaration
    QString valor;
};

QString nombre_color(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// One rule's declarations with their colours from the palette.
QString regla(const QString& selector, const QString& cuerpo, const QPalette& p) {
    const QPalette::ColorGroup grupo =
        selector.contains(u":disabled") ? QPalette::Disabled : QPalette::Active;
    QList<Declaracion> partes;
    for (const QString& d : cuerpo.split(u';')) {
        const int dos = d.indexOf(u':');
        if (dos < 0) {
            partes.append({QString(), QString(), d});
            continue;
        }
        partes.append({d.left(dos), d.left(dos).trimmed().toLower(), d.mid(dos + 1)});
    }
    // The rule's background, which its text lies on.
    std::optional<QPalette::ColorRole> bajo;
    for (const Declaracion& d : partes) {
        if (d.propiedad != u"background" && d.propiedad != u"background-color") continue;
        const auto m = re_color().match(d.valor);
        if (m.hasMatch()) bajo = fondo(leer(m.captured()));
    }
    QStringList salida;
    for (const Declaracion& d : partes) {
        if (d.propiedad.isEmpty()) {
            salida << d.valor;
            continue;
        }
        const Uso u = uso(d.propiedad);
        QString valor = d.valor;
        if (u != Uso::otro) {
            QString nuevo;
            qsizetype desde = 0;
            for (auto it = re_color().globalMatch(valor); it.hasNext();) {
                const auto m = it.next();
                const QColor c = leer(m.captured());
                QPalette::ColorRole rol = QPalette::WindowText;
                if (d.propiedad == u"selection-background-color")
                    rol = QPalette::Highlight;
                else if (d.propiedad == u"alternate-background-color")
                    rol = QPalette::AlternateBase;
                else if (u == Uso::texto)
                    rol = texto(c, bajo);
                else if (u == Uso::fondo)
                    rol = fondo(c);
                else if ((c.rgb() & 0xFFFFFF) == 0x07080A)
                    rol = QPalette::Window;  // a border that only parts two panels
                nuevo += valor.mid(desde, m.capturedStart() - desde);
                nuevo += nombre_color(p.color(u == Uso::texto ? grupo : QPalette::Active, rol));
                desde = m.capturedEnd();
            }
            nuevo += valor.mid(desde);
            valor = nuevo;
        }
        salida << d.escrita + u':' + valor;
    }
    return salida.join(u';');
}

}  // namespace

bool es_alto(const QPalette& paleta) {
    return razon(paleta.color(QPalette::Window), paleta.color(QPalette::WindowText)) >=
               RAZON_ALTA &&
           razon(paleta.color(QPalette::Base), paleta.color(QPalette::Text)) >= RAZON_ALTA;
}

bool pedido(const QByteArray& variable, const QPalette& plataforma) {
    const QByteArray v = variable.trimmed().toLower();
    if (v == "1" || v == "alto") return true;
    if (v == "0" || v == "no") return false;
    return es_alto(plataforma);
}

QString hoja(const QString& hoja, const QPalette& paleta) {
    // Comments name colours too; they go.
    static const QRegularExpression comentario(QStringLiteral(R"(/\*.*?\*/)"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QString limpia = QString(hoja).remove(comentario);
    QString salida;
    qsizetype desde = 0;
    while (true) {
        const qsizetype abre = limpia.indexOf(u'{', desde);
        const qsizetype cierra = abre < 0 ? -1 : limpia.indexOf(u'}', abre);
        if (cierra < 0) break;
        const QString selector = limpia.mid(desde, abre - desde);
        salida += selector + u'{' +
                  regla(selector, limpia.mid(abre + 1, cierra - abre - 1), paleta) + u'}';
        desde = cierra + 1;
    }
    salida += limpia.mid(desde);
    return salida;
}

void decidir(const QPalette& plataforma) {
    paleta_plataforma() = plataforma;
    activo_ = pedido(qgetenv(VARIABLE), plataforma);
}

bool activo() {
    return activo_;
}

QString ajustar(const QString& h) {
    return activo_ ? hoja(h, paleta_plataforma()) : h;
}

}  // namespace contraste
