/*
 * Checks the three language tables against each other, and the functions that choose a table and
 * fill its texts. The table tests walk pointers to members of lang::Textos, lang::CLAVES among
 * them, so one loop reads the same field in English, Spanish and Portuguese. The remaining tests
 * cover elegir_textos and traduccion_qt, which map a language name to a table and a translation
 * name, and formato and marcadores, which fill and count the {} marks in a text.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "lang/formato.h"
#include "lang/idiomas.h"
#include "lang/sitio.h"
#include "lang/textos.h"

namespace {

using lang::Textos;

struct Tabla {
    const char* nombre;
    const Textos* textos;
};
const Tabla TABLAS[] = {
    {"english", &lang::english}, {"spanish", &lang::spanish}, {"portugues", &lang::portugues}};

TEST(Idiomas, EligeLaTablaYLaTraduccionDelToolkit) {
    struct Caso {
        QString language;
        const Textos* tabla;
        QString traduccion;
    };
    const Caso casos[] = {
        {"Spanish", &lang::spanish, "qtbase_es"},
        {"English", &lang::english, ""},
        {QString::fromUtf8("Português"), &lang::portugues, "qtbase_pt_BR"},
        {"French", &lang::english, ""},
        {"", &lang::english, ""},
        {"spanish", &lang::english, ""},  // the setting's value is matched exactly
        {"Portugues", &lang::english, ""},
        {" Spanish", &lang::english, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.language.toStdString());
        // Addresses are compared, so elegir_textos has to return a reference to the global table
        // itself; a copy with equal texts would fail.
        EXPECT_EQ(&lang::elegir_textos(c.language), c.tabla);
        EXPECT_EQ(lang::traduccion_qt(c.language), c.traduccion);
    }
}

TEST(Idiomas, LosOfreceEnOrdenConEspanolPrimero) {
    EXPECT_EQ(lang::nombres_idiomas(),
              QStringList({"Spanish", "English", QString::fromUtf8("Português")}));
}

TEST(Textos, NingunTextoVacioEnNingunaTabla) {
    for (const Tabla& t : TABLAS) {
        for (const lang::Clave& clave : lang::CLAVES) {
            EXPECT_FALSE((t.textos->*clave.campo).trimmed().isEmpty())
                << t.nombre << "." << clave.nombre;
        }
        // FILTRO_PERIODOS is a container of texts rather than a single lang::Texto, so the loop
        // over CLAVES does not reach it and it needs its own.
        for (std::size_t i = 0; i < t.textos->FILTRO_PERIODOS.size(); ++i) {
            EXPECT_FALSE(t.textos->FILTRO_PERIODOS[i].trimmed().isEmpty())
                << t.nombre << ".FILTRO_PERIODOS[" << i << "]";
        }
    }
}

TEST(Textos, MismaCantidadDeMarcadoresEnLasTresTablas) {
    for (const lang::Clave& clave : lang::CLAVES) {
        // English sets the count the other two must match: a translation with one mark fewer would
        // silently drop a value that the caller passes.
        const int en_ingles = lang::marcadores(lang::english.*clave.campo);
        EXPECT_EQ(lang::marcadores(lang::spanish.*clave.campo), en_ingles) << clave.nombre;
        EXPECT_EQ(lang::marcadores(lang::portugues.*clave.campo), en_ingles) << clave.nombre;
    }
    // The callers fill these with this many values.
    for (const Tabla& t : TABLAS) {
        EXPECT_EQ(lang::marcadores(t.textos->FILTRO_CONTADOR), 2) << t.nombre;
        EXPECT_EQ(lang::marcadores(t.textos->ERROR_SETEO_PORT), 1) << t.nombre;
        // marcadores gives 1 for both {} and {0}, so the numbered form needs a check of its own.
        EXPECT_TRUE(t.textos->ERROR_SETEO_PORT.contains("{0}")) << t.nombre;
        EXPECT_EQ(lang::marcadores(t.textos->CONCURSO_VARIABLES), 0) << t.nombre;
    }
}

TEST(Textos, OchoPeriodosDistintosPorTabla) {
    for (const Tabla& t : TABLAS) {
        ASSERT_EQ(t.textos->FILTRO_PERIODOS.size(), 8u);
        // A set keeps one copy of equal texts, so a size of 8 means that no two periods read the
        // same.
        QSet<QString> distintos(t.textos->FILTRO_PERIODOS.begin(), t.textos->FILTRO_PERIODOS.end());
        EXPECT_EQ(distintos.size(), 8) << t.nombre;
    }
}

TEST(Textos, LosTextosQueSeContinuanTerminanEnSeparador) {
    const std::pair<const char*, lang::Texto Textos::*> continuados[] = {
        {"TITULO_APP", &Textos::TITULO_APP},   {"REFU_TEXT", &Textos::REFU_TEXT},
        {"ADIF_CREATE", &Textos::ADIF_CREATE}, {"REGISTERED_CONTACT", &Textos::REGISTERED_CONTACT},
        {"APRS_POPUP", &Textos::APRS_POPUP},
    };
    for (const Tabla& t : TABLAS) {
        for (const auto& [nombre, campo] : continuados) {
            const QString& texto = t.textos->*campo;
            // back() must not be called on an empty string, so this stops the test first.
            ASSERT_FALSE(texto.isEmpty());
            // The last character has to be a space, a colon or a line feed, so that text appended
            // after it does not run into the last word.
            EXPECT_TRUE(QStringLiteral(" :\n").contains(texto.back())) << t.nombre << "." << nombre;
        }
    }
}

TEST(Textos, TituloAutorYCanalIgualesEnTodas) {
    for (const Tabla& t : TABLAS) {
        EXPECT_EQ(t.textos->TITULO_APP, lang::english.TITULO_APP) << t.nombre;
        EXPECT_EQ(t.textos->AUTOR, lang::english.AUTOR) << t.nombre;
        EXPECT_EQ(t.textos->CANAL_TITLE, lang::english.CANAL_TITLE) << t.nombre;
    }
    EXPECT_TRUE(lang::english.AUTOR.startsWith(" por "));
    EXPECT_GT(lang::english.AUTOR.size(), 5);
}

TEST(Textos, ElSitioDelProgramaEsElMismoEnTodosLosAvisos) {
    const QString url = QString::fromLatin1(lang::SITIO_URL);
    const QString dominio = QString::fromLatin1(lang::SITIO_DOMINIO);
    EXPECT_TRUE(url.endsWith("//" + dominio));
    for (const Tabla& t : TABLAS) {
        EXPECT_TRUE(t.textos->VERSION_NEW.endsWith(url + "\n")) << t.nombre;
        EXPECT_EQ(t.textos->VERSION_NEW.count('\n'), 3) << t.nombre;
        EXPECT_TRUE(t.textos->VERSION_ERROR.endsWith(url)) << t.nombre;
        EXPECT_EQ(t.textos->VERSION_ERROR.count('\n'), 1) << t.nombre;
        // The leading space rules out the full address, where the domain follows two slashes.
        EXPECT_TRUE(t.textos->MSG_ERROR_CONECT.endsWith(" " + dominio)) << t.nombre;
    }
}

// Credit lines, then the warranty notice and an empty line, the two lines of the use
// notice and another empty line, then credit lines again.
TEST(Textos, AvisosDelAcercaDeConSusFinesDeLinea) {
    for (const Tabla& t : TABLAS) {
        SCOPED_TRACE(t.nombre);
        const Textos& L = *t.textos;
        QString cuerpo;
        // The texts are joined in the order of ACERCA with nothing between them, so each line feed
        // in the result comes from the texts themselves.
        for (auto campo : lang::ACERCA) cuerpo += L.*campo;

        const QString garantia = L.aboutText04;
        const QString uso1 = L.aboutText05;
        const QString uso2 = L.aboutText06;
        EXPECT_TRUE(garantia.endsWith("\n\n"));
        EXPECT_EQ(garantia.count('\n'), 2);
        EXPECT_TRUE(uso1.endsWith("\n"));
        EXPECT_EQ(uso1.count('\n'), 1);
        EXPECT_TRUE(uso2.endsWith("\n\n"));
        EXPECT_EQ(uso2.count('\n'), 2);

        const qsizetype desde = cuerpo.indexOf(garantia);
        // Fails both for -1, notice not found, and for 0, no credits before it.
        ASSERT_GT(desde, 0) << "credit lines come first";
        EXPECT_TRUE(cuerpo.left(desde).endsWith("\n\n")) << "an empty line before the notices";
        // One slice as long as the three notices together shows that they are adjacent and in this
        // order.
        EXPECT_EQ(cuerpo.mid(desde, garantia.size() + uso1.size() + uso2.size()),
                  garantia + uso1 + uso2);
        EXPECT_LT(desde + garantia.size() + uso1.size() + uso2.size(), cuerpo.size())
            << "credit lines follow";
        EXPECT_FALSE(cuerpo.contains("\n\n\n"));
    }
}

TEST(Formato, RellenaMarcadores) {
    struct Caso {
        QString texto;
        QStringList valores;
        QString esperado;
    };
    // A {} takes the next value in turn and a {N} the value at index N, so {1} with a and b gives
    // b. A mark with no value stays as written. In the {}{} case, replacing one mark after another
    // would fill the {} just inserted and give b{}; a single pass gives {}b.
    const Caso casos[] = {
        {"{} of {} records", {"3", "10"}, "3 of 10 records"},
        {"Port {0} does not exist.", {"/dev/ttyUSB0"}, "Port /dev/ttyUSB0 does not exist."},
        {"{1} then {0} then {0}", {"a", "b"}, "b then a then a"},
        {"{}", {"solo"}, "solo"},
        {"sin marcas", {"x"}, "sin marcas"},
        {"", {"x"}, ""},
        {"{} y {}", {"uno"}, "uno y {}"},  // missing value: marker stays
        {"{3}", {"a"}, "{3}"},
        {"{} de {}", {"1", "2", "3"}, "1 de 2"},     // extra values are ignored
        {"{CALL} {}", {"EA1ABC"}, "{CALL} EA1ABC"},  // named braces are plain text
        {"{ } {x} {", {"a"}, "{ } {x} {"},
        {"{}{}", {"{}", "b"}, "{}b"},  // values are not expanded again
        {"{99999999999}", {"a"}, "{99999999999}"},
        {QString::fromUtf8("Versión {}…"), {"0.14"}, QString::fromUtf8("Versión 0.14…")},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(lang::formato_lista(c.texto, c.valores), c.esperado) << c.texto.toStdString();
    }
}

TEST(Formato, AceptaNumerosYTextos) {
    EXPECT_EQ(lang::formato(lang::english.FILTRO_CONTADOR, 12, 345), "12 of 345 records");
    EXPECT_EQ(lang::formato(lang::spanish.ERROR_SETEO_PORT, QString("COM3")),
              "No existe el puerto COM3 o esta siendo utilizado por otro programa.");
    EXPECT_EQ(lang::formato("{} {}", "a", 2.5), "a 2.5");
}

TEST(Formato, CuentaLosValoresQueUnTextoEspera) {
    // The count is of values needed, not of marks: {2} needs indexes 0 to 2, so 3; {0} twice needs
    // 1; and in {} {5} the highest index, 5, decides, so 6.
    const std::pair<QString, int> casos[] = {
        {"", 0},    {"{}", 1},      {"{} {}", 2},  {"{0}", 1},
        {"{2}", 3}, {"{0} {0}", 1}, {"{CALL}", 0}, {"{} {5}", 6},
    };
    for (const auto& [texto, cuenta] : casos) {
        EXPECT_EQ(lang::marcadores(texto), cuenta) << texto.toStdString();
    }
}

}  // namespace
