#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <optional>

#include "core/ayudas.h"
#include "core/ini.h"

namespace {

struct CasoLectura {
    const char* texto;
    const char* seccion;
    const char* clave;
    std::optional<QString> esperado;
};

}  // namespace

TEST(IniDocumento, ReadsLinesAsOperatorsWriteThem) {
    const CasoLectura casos[] = {
        {"[A]\nk = v", "A", "k", "v"},
        {"[A]\nk:v", "A", "k", "v"},
        {"[A]\nk=v=w", "A", "k", "v=w"},
        {"[A]\nk : a=b", "A", "k", "a=b"},  // the first separator on the line wins
        {"[A]\n  k   =   v w  ", "A", "k", "v w"},
        {"[A]\nk =", "A", "k", ""},
        {"[A]\nKey = 1", "A", "key", std::nullopt},
        {"[a]\nk = 1", "A", "k", std::nullopt},
        {"[A]\n# k = 1", "A", "k", std::nullopt},
        {"[A]\n; k = 1", "A", "k", std::nullopt},
        {"[A]\n   # k = 1", "A", "k", std::nullopt},
        {"[A]\nm = hola ; nota", "A", "m", "hola"},
        {"[A]\nm = hola\t;nota", "A", "m", "hola"},
        {"[A]\nm = hola;nota", "A", "m", "hola;nota"},
        {"[A]\nm = a # b", "A", "m", "a # b"},
        {"[A]\nm = 100% %(x)s", "A", "m", "100% %(x)s"},
        {"[A] ; nota\nk = v", "A", "k", "v"},
        {"[A]\r\nk = v\r\n", "A", "k", "v"},
        {"\xEF\xBB\xBF[A]\nk = v", "A", "k", "v"},
        {"[A]\nk = 1\nk = 2", "A", "k", "2"},
        {"[A]\nk = 1\n[B]\n[A]\nk = 3", "A", "k", "3"},
        {"[]\nk = 1", "", "k", "1"},  // not a header: stays with the leading lines
        {"[A]\n= v", "A", "", std::nullopt},
        {"[A]\nk = v\n[B]", "B", "k", std::nullopt},
    };
    for (const CasoLectura& c : casos) {
        SCOPED_TRACE(c.texto);
        const IniDocumento doc = IniDocumento::desde_texto(QString::fromUtf8(c.texto));
        EXPECT_EQ(doc.valor(QString::fromUtf8(c.seccion), QString::fromUtf8(c.clave)), c.esperado);
    }
}

TEST(IniDocumento, KeepsWhatItDoesNotUnderstandAndDropsComments) {
    const char* entrada =
        "suelta antes de todo\n"
        "[B]\n"
        "; comentario\n"
        "x=1\n"
        "linea sin separador\n"
        "\n"
        "[Desconocida]\n"
        "y : 2\n"
        "x = 3 ; nota\n"
        "[B]\n"
        "z = 4\n"
        "x = 5\n";
    IniDocumento doc = IniDocumento::desde_texto(QString::fromUtf8(entrada));
    EXPECT_EQ(doc.secciones(), QStringList({"B", "Desconocida"}));
    EXPECT_EQ(doc.claves("B"), QStringList({"x", "z"}));
    EXPECT_EQ(doc.texto(),
              "suelta antes de todo\n"
              "\n"
              "[B]\n"
              "x = 5\n"
              "linea sin separador\n"
              "z = 4\n"
              "\n"
              "[Desconocida]\n"
              "y = 2\n"
              "x = 3\n"
              "\n");

    doc.asegurar_secciones({"Desconocida", "C", "B", "D"});
    doc.poner("B", "vacia", "");
    doc.poner("E", "k", "v");
    EXPECT_TRUE(doc.quitar("Desconocida", "y"));
    EXPECT_FALSE(doc.quitar("Desconocida", "y"));
    EXPECT_EQ(doc.secciones(), QStringList({"B", "Desconocida", "C", "D", "E"}));
    // Whatever it writes it reads back the same.
    const IniDocumento otra = IniDocumento::desde_texto(doc.texto());
    EXPECT_EQ(otra.texto(), doc.texto());
    EXPECT_EQ(otra.valor("B", "vacia"), QString());
    EXPECT_TRUE(doc.texto().contains("[B]\nx = 5\nlinea sin separador\nz = 4\nvacia = \n\n"));
    EXPECT_TRUE(doc.texto().endsWith("[C]\n\n[D]\n\n[E]\nk = v\n\n"));
}

TEST(IniDocumento, ValueCannotAddLines) {
    IniDocumento doc;
    doc.poner("A", "m", "hola\n[B]\r\nx = 9");
    const IniDocumento leido = IniDocumento::desde_texto(doc.texto());
    EXPECT_EQ(leido.secciones(), QStringList({"A"}));
    EXPECT_EQ(leido.valor("A", "m"), "hola [B]  x = 9");
}

TEST(IniDocumento, FileRoundTripInThePlatformEncoding) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("x.ini");
    EXPECT_FALSE(IniDocumento::leer(ruta).has_value());
    IniDocumento doc;
    doc.poner("A", "idioma", QStringLiteral("Português"));
    ASSERT_TRUE(doc.escribir(ruta));
    EXPECT_EQ(leer_archivo(ruta), QStringLiteral("[A]\nidioma = Português\n\n"));
    const auto leido = IniDocumento::leer(ruta);
    ASSERT_TRUE(leido.has_value());
    EXPECT_EQ(leido->valor("A", "idioma"), QStringLiteral("Português"));
}

// A disk that fills up in the middle of a save: the file size limit makes the write of the
// temporary file fail (root ignores folder permissions, not this limit).
TEST(IniDocumento, FailedWriteLeavesThePreviousFileWhole) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("config.ini");
    const QString antes = "[A]\nk = viejo\n\n";
    escribir_archivo(ruta, antes);

    IniDocumento doc = *IniDocumento::leer(ruta);
    doc.poner("A", "k", QString(4096, u'n'));

    rlimit previo{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previo), 0);
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = previo;
    limite.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
    const bool escrito = doc.escribir(ruta);
    setrlimit(RLIMIT_FSIZE, &previo);
    std::signal(SIGXFSZ, senal);

    EXPECT_FALSE(escrito);
    EXPECT_EQ(leer_archivo(ruta), antes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.ini"}));

    // With room on the disk the same document replaces the file.
    ASSERT_TRUE(doc.escribir(ruta));
    EXPECT_EQ(IniDocumento::leer(ruta)->valor("A", "k"), QString(4096, u'n'));
}
