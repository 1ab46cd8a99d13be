#include "core/servicios/csv.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <set>

namespace {

using Filas = std::vector<std::vector<std::string>>;

struct Lectura {
    Filas filas;
    LectorCsv::Resultado final_;
};

Lectura leer(const QString& ruta, size_t bloque, size_t max_campos = SIZE_MAX) {
    LectorCsv lector(ruta, bloque);
    Lectura l;
    std::vector<std::string_view> campos;
    while ((l.final_ = lector.siguiente(campos, max_campos)) == LectorCsv::Resultado::fila) {
        l.filas.emplace_back(campos.begin(), campos.end());
    }
    return l;
}

class Csv : public ::testing::Test {
protected:
    QString archivo(const QByteArray& datos) {
        const QString ruta = dir_.filePath(QStringLiteral("f%1.csv").arg(n_++));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
        return ruta;
    }
    QTemporaryDir dir_;
    int n_ = 0;
};

// Every case is read with blocks from one byte up, so rows, quotes and CR LF pairs cut
// by a block boundary are covered.
TEST_F(Csv, ReadsRowsTheSameWhateverTheBlockSize) {
    const struct {
        const char* caso;
        QByteArray datos;
        Filas filas;
    } casos[] = {
        {"plain rows", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"no final line break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"empty rows give no fields", "\n\na\n\r\n,\n", {{}, {}, {"a"}, {}, {"", ""}}},
        {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"bare CR is a character", "a\rb,c\n", {{"a\rb", "c"}}},
        {"quoted comma and quotes", "1,\"x, \"\"y\"\"\",z\n", {{"1", "x, \"y\"", "z"}}},
        {"line break inside quotes",
         "1,\"two\nlines\",3\n4,5\n",
         {{"1", "two\nlines", "3"}, {"4", "5"}}},
        {"CR LF inside quotes", "1,\"a\r\nb\"\r\n", {{"1", "a\nb"}}},
        {"quote inside an unquoted field", "ab\"c,d\n", {{"ab\"c", "d"}}},
        {"text after a closing quote", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"empty quoted field", "\"\"\n\"\",\"\"\n", {{""}, {"", ""}}},
        {"file ends inside quotes", "1,\"open\n2,3", {{"1", "open\n2,3"}}},
        // The last row is read after the rows before it moved out of the buffer.
        {"quoted last row after a longer one", "abcdefgh\n\"x,y\"", {{"abcdefgh"}, {"x,y"}}},
        {"file ends inside quotes after a longer row",
         "abcdefgh\nz,\"x,y",
         {{"abcdefgh"}, {"z", "x,y"}}},
        {"UTF-8 untouched", "Núñez,Zoë\n", {{"Núñez", "Zoë"}}},
        {"invalid UTF-8 untouched", "\xff\xfe,x\n", {{"\xff\xfe", "x"}}},
        {"empty file", "", {}},
    };
    for (const auto& c : casos) {
        const QString ruta = archivo(c.datos);
        for (size_t bloque : {1, 2, 3, 5, 64, 1 << 20}) {
            SCOPED_TRACE(std::string(c.caso) + ", block " + std::to_string(bloque));
            const Lectura l = leer(ruta, bloque);
            EXPECT_EQ(l.final_, LectorCsv::Resultado::fin);
            EXPECT_EQ(l.filas, c.filas);
        }
    }
}

TEST_F(Csv, LeadingFieldsOnlyAndCompletingTheRow) {
    const QString ruta = archivo("1,A,x\n2,\"B\",\"q,\"\"r\",s\n3\n");
    EXPECT_EQ(leer(ruta, 4, 2).filas, (Filas{{"1", "A"}, {"2", "B"}, {"3"}}));

    LectorCsv lector(ruta, 4);
    std::vector<std::string_view> campos;
    ASSERT_EQ(lector.siguiente(campos, 2), LectorCsv::Resultado::fila);
    ASSERT_EQ(lector.siguiente(campos, 2), LectorCsv::Resultado::fila);
    lector.completar(campos);
    EXPECT_EQ(std::vector<std::string>(campos.begin(), campos.end()),
              (std::vector<std::string>{"2", "B", "q,\"r", "s"}));
    ASSERT_EQ(lector.siguiente(campos, 2), LectorCsv::Resultado::fila);
    lector.completar(campos);
    EXPECT_EQ(std::vector<std::string>(campos.begin(), campos.end()),
              (std::vector<std::string>{"3"}));
}

TEST_F(Csv, OversizedRowAndMissingFile) {
    // An unclosed quote swallows the rest of a large file: reading stops with an error
    // instead of holding the whole file as one row.
    QByteArray grande = "1,\"unclosed\n";
    for (int i = 0; i < 60000; ++i) grande += "1234567,EA1ABC,Nombre,Apellido,Ciudad\n";
    const Lectura l = leer(archivo(grande), 1 << 16);
    EXPECT_EQ(l.final_, LectorCsv::Resultado::error);
    EXPECT_TRUE(l.filas.empty());

    LectorCsv nada(dir_.filePath("no-such.csv"));
    EXPECT_FALSE(nada.abierto());
}

// The quick test that lets a look-up of a missing callsign skip reading rows: false only
// where the reader finds no field equal to the text, whatever quoting the file uses.
TEST_F(Csv, AFieldIsRuledOutOnlyWhereTheReaderCannotYieldIt) {
    const QByteArray datos =
        "ID,CALLSIGN,NAME\n"
        "1,LU1ABC,Juan\r\n"
        "2,\"EA2XYZ\",\"Núñez, Ana\"\n"
        "3,\"A\"\"B\",x\n"
        "4,\"C\r\nD\",y\n"
        // Text after a closing quote joins the field: the quote stands inside it in the file.
        "5,\"CX\"1AA,z\n"
        "6,\"\"PY2BB,w\n"
        "7,\"K1\"\"\"\n"
        "8,LU1ABCD,z";
    const QString ruta = archivo(datos);
    const Lectura todo = leer(ruta, 1 << 16);
    std::set<std::string> campos;
    for (const auto& fila : todo.filas) campos.insert(fila.begin(), fila.end());
    ASSERT_TRUE(campos.count("CX1AA") && campos.count("PY2BB"));
    const char* ausentes[] = {"LU9ZZZ", "EA2XYZW", "Zoë", "CX1AB", "\"CX", "PY2BBB", "K1\"\""};
    for (size_t bloque : {1, 2, 3, 7, 64, 1 << 18}) {
        SCOPED_TRACE("block " + std::to_string(bloque));
        // Every field the reader yields is kept, quoted, joined, empty or with a line break.
        for (const std::string& campo : campos) {
            EXPECT_TRUE(LectorCsv::puede_contener(ruta, campo, bloque)) << campo;
        }
        for (const char* ausente : ausentes) {
            ASSERT_EQ(campos.count(ausente), 0u) << ausente;
            // A text with a quote may come from quoting: never ruled out.
            const bool comilla = std::string_view(ausente).find('"') != std::string_view::npos;
            EXPECT_EQ(LectorCsv::puede_contener(ruta, ausente, bloque), comilla) << ausente;
        }
    }
    // Nothing to read rules nothing out; an empty file holds nothing.
    EXPECT_TRUE(LectorCsv::puede_contener(dir_.filePath(QStringLiteral("no.csv")), "LU1ABC"));
    EXPECT_FALSE(LectorCsv::puede_contener(archivo({}), "LU1ABC"));
}

}  // namespace
