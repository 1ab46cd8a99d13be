/*
 * Checks IniDocumento as a round trip: text is parsed into sections and keys, edited, written out
 * and read again, and the settings must survive. The first tests work on strings and bytes in
 * memory; the later ones go through leer and escribir on a file in a temporary directory,
 * comparing raw bytes where the encoding matters. The last test lowers a limit that belongs to the
 * whole process, so it restores it before checking the result.
 */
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

// In esperado, nullopt means the key is absent, while an empty string means it is present with no
// value: "k =" gives the second.
struct CasoLectura {
    const char* texto;
    const char* seccion;
    const char* clave;
    std::optional<QString> esperado;
};

}  // namespace

TEST(IniDocumento, ReadsLinesAsOperatorsWriteThem) {
    // A semicolon opens a comment at the start of a line or after a blank, so "hola ; nota" gives
    // "hola" but "hola;nota" stays whole. A # does so at the start of a line but not after a
    // value. Names are case-sensitive, and the last of several equal keys wins even when its
    // section is reopened: 1 and then 3 gives 3.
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
        // Comparing the optionals themselves, not their contents, keeps a missing key from passing
        // as an empty one.
        EXPECT_EQ(doc.valor(QString::fromUtf8(c.seccion), QString::fromUtf8(c.clave)), c.esperado);
    }
}

TEST(IniDocumento, KeepsWhatItDoesNotUnderstandAndDropsComments) {
    // B appears twice and x three times, twice in B and once in the other section, to show what is
    // merged and what stays apart.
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
    // The second [B] is folded into the first. There x keeps its original place but takes the last
    // value, 5, and z goes after the line without a separator. Comments and the original blank
    // lines are gone, ":" becomes " = ", and a blank line closes the leading lines and each
    // section.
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

    // Sections already present keep their order and the missing ones are appended in the order
    // asked, so C and D follow Desconocida. The poner on E below creates its section at the end.
    doc.asegurar_secciones({"Desconocida", "C", "B", "D"});
    doc.poner("B", "vacia", "");
    doc.poner("E", "k", "v");
    EXPECT_TRUE(doc.quitar("Desconocida", "y"));
    // The return value tells whether the key was there, so removing it a second time gives false.
    EXPECT_FALSE(doc.quitar("Desconocida", "y"));
    EXPECT_EQ(doc.secciones(), QStringList({"B", "Desconocida", "C", "D", "E"}));
    // Whatever it writes it reads back the same.
    const IniDocumento otra = IniDocumento::desde_texto(doc.texto());
    EXPECT_EQ(otra.texto(), doc.texto());
    // The optional must hold an empty string; a key dropped on writing would give nullopt and fail
    // here.
    EXPECT_EQ(otra.valor("B", "vacia"), QString());
    EXPECT_TRUE(doc.texto().contains("[B]\nx = 5\nlinea sin separador\nz = 4\nvacia = \n\n"));
    EXPECT_TRUE(doc.texto().endsWith("[C]\n\n[D]\n\n[E]\nk = v\n\n"));
}

TEST(IniDocumento, ValueCannotAddLines) {
    IniDocumento doc;
    // Each line-break character becomes one space, so \n leaves one and \r\n leaves two. Written
    // as they are, they would make [B] a section of its own when the file is read again.
    doc.poner("A", "m", "hola\n[B]\r\nx = 9");
    const IniDocumento leido = IniDocumento::desde_texto(doc.texto());
    EXPECT_EQ(leido.secciones(), QStringList({"A"}));
    EXPECT_EQ(leido.valor("A", "m"), "hola [B]  x = 9");
}

// A CR inside a line of the file (an editor's stray byte) reads as the space it will be
// written back as, so reading, saving and reading again give the same settings.
TEST(IniDocumento, ACrInsideALineReadsAsItIsWrittenBack) {
    // The \r before the final \n belongs to the line ending and disappears; the other three become
    // spaces, in the section name, the key and the value.
    const IniDocumento doc = IniDocumento::desde_texto("[A\rB]\nm\ry = uno\rdos\r\n");
    EXPECT_EQ(doc.secciones(), QStringList({"A B"}));
    EXPECT_EQ(doc.valor("A B", "m y"), "uno dos");
    IniDocumento copia;
    copia.poner("A B", "m y", *doc.valor("A B", "m y"));
    EXPECT_EQ(IniDocumento::desde_texto(copia.texto()).valor("A B", "m y"), "uno dos");
}

TEST(IniDocumento, AValueThatStartsWithASemicolonIsNotReadBackAsAComment) {
    // Here the semicolon touches the equals sign. Written back after "m = " it would follow a
    // blank, which is where a comment starts in "hola ; nota", so the round trip has to tell the
    // two apart.
    const IniDocumento doc = IniDocumento::desde_texto("[A]\nm =;-) hola\n");
    EXPECT_EQ(doc.valor("A", "m"), ";-) hola");
    EXPECT_EQ(IniDocumento::desde_texto(doc.texto()).valor("A", "m"), ";-) hola");
}

TEST(IniDocumento, BytesThatAreNotUtf8AreReadAsLatin1) {
    // Valid UTF-8 sequences are kept and each byte outside one becomes the Latin-1 character of
    // the same number, so a trailing FF turns into C3 BF. The literals are split after \xF1
    // because a hex escape would otherwise take in the "a" that follows.
    const struct {
        const char* bytes;
        const char* texto;  // UTF-8
    } casos[] = {
        {"Portugu\xC3\xAAs", "Portugu\xC3\xAAs"},
        {"Pe\xF1"
         "a",
         "Pe\xC3\xB1"
         "a"},
        // Partly re-saved by a Latin-1 editor: each part keeps its characters.
        {"Portugu\xC3\xAAs Pe\xF1"
         "a",
         "Portugu\xC3\xAAs Pe\xC3\xB1"
         "a"},
        {"\xF0\x9F\x93\xBB\xFF", "\xF0\x9F\x93\xBB\xC3\xBF"},
        {"a\xC3", "a\xC3\x83"},                                    // cut short at the end
        {"\xC3(", "\xC3\x83("},                                    // lead byte without continuation
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                          // overlong
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},              // surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // beyond U+10FFFF
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IniDocumento::decodificar(QByteArray(c.bytes)), QString::fromUtf8(c.texto));
    }
}

TEST(IniDocumento, Latin1FileComesBackAsUtf8WithEveryCharacter) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("config.ini");
    {
        // The inner block closes the file, and so flushes it, before leer opens it by name.
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[DEFAULTS]\nmessage = Pe\xF1"
            "a \xE1rbol\n");
    }
    IniDocumento doc = *IniDocumento::leer(ruta);
    EXPECT_EQ(doc.valor("DEFAULTS", "message"), QString::fromUtf8("Pe\xC3\xB1"
                                                                  "a \xC3\xA1rbol"));
    doc.poner("DEFAULTS", "myCall", "LU1ABC");
    ASSERT_TRUE(doc.escribir(ruta));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Raw bytes are compared because the point is the encoding on disk: F1 must have become C3 B1
    // and E1 must have become C3 A1.
    EXPECT_EQ(f.readAll(), QByteArray("[DEFAULTS]\nmessage = Pe\xC3\xB1"
                                      "a \xC3\xA1rbol\n"
                                      "myCall = LU1ABC\n\n"));
}

// Byte-order marks before a line (an editor adding one to a file that had one, files
// joined): none is kept, so saving twice writes the same file, in UTF-8 or in Latin-1.
TEST(IniDocumento, ByteOrderMarksBeforeALineAreNoPartOfIt) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("config.ini");
    // An unreadable file gives an empty array, which the startsWith check below turns into a
    // failure.
    const auto bytes = [&] {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray marca("\xEF\xBB\xBF");
    // The second case adds a Latin-1 byte, so the text is not valid UTF-8 as a whole. The third
    // puts marks after a comment line, and on both sides of a space before a key.
    const QByteArray casos[] = {
        marca + marca + marca + "suelta\n[A]\nk = v\n",
        marca + marca +
            "suelta\n[A]\nk = Pe\xF1"
            "a\n",
        "; nota\n" + marca + marca + "suelta\n[A]\n" + marca + " " + marca + "k = v\n",
    };
    for (const QByteArray& caso : casos) {
        // Hex is used for the trace because the marks would not show in printed text.
        SCOPED_TRACE(caso.toHex().toStdString());
        {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(caso);
        }
        const auto leido = IniDocumento::leer(ruta);
        ASSERT_TRUE(leido.has_value());
        EXPECT_TRUE(leido->valor("A", "k").has_value());
        ASSERT_TRUE(leido->escribir(ruta));
        // The first save must already be free of marks; the second, made from what the first
        // wrote, must then match it byte for byte.
        const QByteArray primera = bytes();
        EXPECT_TRUE(primera.startsWith("suelta\n\n[A]\nk = "));
        ASSERT_TRUE(IniDocumento::leer(ruta)->escribir(ruta));
        EXPECT_EQ(bytes(), primera);
    }
}

TEST(IniDocumento, FileRoundTripInUtf8) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("x.ini");
    // A missing file gives nullopt rather than an empty document, so a caller can tell the two
    // apart.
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
    // The 4096 characters make the document far larger than the 64-byte limit set below, so the
    // write cannot finish.
    doc.poner("A", "k", QString(4096, u'n'));

    rlimit previo{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previo), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that escribir can report.
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = previo;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again.
    limite.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
    const bool escrito = doc.escribir(ruta);
    // Limit and signal go back before the expectations, so a failed check cannot leave them in
    // place for later tests.
    setrlimit(RLIMIT_FSIZE, &previo);
    std::signal(SIGXFSZ, senal);

    EXPECT_FALSE(escrito);
    EXPECT_EQ(leer_archivo(ruta), antes);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.ini"}));

    // With room on the disk the same document replaces the file.
    ASSERT_TRUE(doc.escribir(ruta));
    EXPECT_EQ(IniDocumento::leer(ruta)->valor("A", "k"), QString(4096, u'n'));
}
