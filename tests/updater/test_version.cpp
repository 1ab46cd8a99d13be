#include <gtest/gtest.h>

#include "core/updater/desempaquetar.h"
#include "core/updater/updater.h"

using updater::Version;

TEST(Version, NumbersFromText) {
    const struct {
        const char* texto;
        Version esperado;
    } casos[] = {
        {"0.13", {0, 13}}, {"0.13.0", {0, 13, 0}},
        {"007.1", {7, 1}}, {"18446744073709551615", {18446744073709551615ULL}},
        {"", {}},          {"0.13a", {}},
        {"0..13", {}},     {"0.13.", {}},
        {"-1.2", {}},      {"+1.2", {}},
        {" 1.2", {}},      {"18446744073709551616", {}},  // does not fit
        {"１.2", {}},                                     // a full-width digit is no number here
    };
    for (const auto& c : casos) {
        EXPECT_EQ(updater::numero(QString::fromUtf8(c.texto)), c.esperado) << c.texto;
    }
}

TEST(Version, NewerThanTheProgram) {
    const struct {
        const char* version;
        bool mas_nueva;
    } casos[] = {
        {"0.9", false},                     // 9 < 13: numbers, not text
        {"0.14", true},  {"0.13.0", true},  // equal leading parts: the longer is greater
        {"0.13", false}, {"0.12.99", false}, {"1", true}, {"0.14beta", false}, {"", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(updater::es_mas_nueva(QString::fromUtf8(c.version), QStringLiteral("0.13")),
                  c.mas_nueva)
            << c.version;
    }
    // The empty sequence is smaller than any other.
    EXPECT_TRUE(updater::es_mas_nueva(QStringLiteral("0"), QStringLiteral("garbage")));
    EXPECT_FALSE(updater::es_mas_nueva(QStringLiteral("garbage"), QStringLiteral("garbage")));
}

TEST(Desempaquetar, EntryNamesInsideTheFolder) {
    const struct {
        const char* nombre;
        std::optional<QString> ruta;
    } casos[] = {
        {"dravik_qt.exe", QStringLiteral("dravik_qt.exe")},
        {"Dravik/DATA/", QStringLiteral("Dravik/DATA")},
        {"./a//b/./c", QStringLiteral("a/b/c")},
        {"a\\b.txt", QStringLiteral("a/b.txt")},
        {"./", QStringLiteral("")},
        {"a/../b", std::nullopt},
        {"../b", std::nullopt},
        {"..\\b", std::nullopt},
        {"a/..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\Windows\\x.dll", std::nullopt},
        {"C:/x.dll", std::nullopt},
        {"c:x.dll", std::nullopt},
        {"a.txt:flujo", std::nullopt},
        {"...", QStringLiteral("...")},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(updater::ruta_interior(QString::fromUtf8(c.nombre)), c.ruta) << c.nombre;
    }
}
