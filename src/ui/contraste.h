#pragma once
// High contrast: when the desktop's palette is a high-contrast one, or the operator asks for
// it, the program's own colours give way to the palette's. The style sheets keep their
// fonts, sizes and every mark that is not a colour (underlines, italics, wider borders); each
// colour in them becomes the palette's colour for the same use.
#include <QByteArray>
#include <QPalette>
#include <QString>

namespace contraste {

// The environment variable with which the operator asks: "1" or "alto" for high contrast,
// "0" or "no" for the program's colours whatever the desktop's palette.
inline constexpr const char* VARIABLE = "DRAVIK_CONTRASTE";

// Whether text and background of a palette lie at the far ends of the scale, as in the
// desktops' high-contrast schemes (the plain light and dark palettes do not).
bool es_alto(const QPalette& paleta);

// Whether the colours give way, from the variable's value (empty when unset) and the
// desktop's palette.
bool pedido(const QByteArray& variable, const QPalette& plataforma);

// `hoja` with each colour replaced by the colour of `paleta` for the same use: text, a
// panel, a list, a border, an accent or the text on an accent.
QString hoja(const QString& hoja, const QPalette& paleta);

// Taken once at start-up, before the first sheet is put on: afterwards `ajustar` gives every
// sheet of the program the palette's colours, or leaves it as it is.
void decidir(const QPalette& plataforma);
bool activo();
QString ajustar(const QString& hoja);

}  // namespace contraste
