#pragma once
// The languages of the interface: the `language` setting's values, the text table each
// one gives and the toolkit's own translation file that goes with it.
#include <QString>
#include <QStringList>
#include <array>

#include "lang/textos.h"

namespace lang {

struct Idioma {
    const char* nombre;  // value of the `language` setting, UTF-8
    const Textos* textos;
    const char* traduccion_qt;  // toolkit translation file, or nullptr for none
};

// In the order the settings tab offers them; Spanish is the default.
inline constexpr std::array<Idioma, 3> IDIOMAS{{
    {"Spanish", &spanish, "qtbase_es"},
    {"English", &english, nullptr},
    {"Português", &portugues, "qtbase_pt_BR"},
}};

// The `language` values in the order above.
QStringList nombres_idiomas();

// The table for a `language` value; any value not in IDIOMAS gives English.
const Textos& elegir_textos(const QString& language);

// The toolkit's translation file for a `language` value ("qtbase_es"), or empty text
// when none goes with it.
QString traduccion_qt(const QString& language);

}  // namespace lang
