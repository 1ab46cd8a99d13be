/*
 * Checks the decisions made before an update is installed: whether a published version is newer
 * than the running one, where an archive entry may be written, and when unpacking has to stop.
 * Version text becomes a sequence of numbers, and unreadable text becomes an empty one, which the
 * comparison then ranks lowest. The unpacking test builds real archives and looks at both the
 * result and the reason for a failure.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

#include "core/updater/desempaquetar.h"
#include "core/updater/updater.h"
#include "updater/apoyo.h"

using updater::Version;

// One bad part voids the whole text instead of being skipped. Trailing zeros are kept, so 0.13 and
// 0.13.0 are different versions. The largest part accepted is 2^64 - 1.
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

// Parts are compared from the left: 1 beats 0.13 at the first. 0.14beta is unreadable, so it
// counts as empty and is never offered as an update.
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

// Backslashes count as separators, and empty or "." parts are dropped. A ".." part is refused even
// in a/../b, which would stay inside, and so are a leading separator and a colon anywhere. "./" is
// accepted as an empty path, the folder itself, which differs from a refusal.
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

// Unpacking stops at a count of entries and at a total size, counted as written.
TEST(Desempaquetar, StopsAtItsLimits) {
    QTemporaryDir tmp;
    // Each call rewrites the same archive and unpacks into the same folder.
    const auto probar = [&](const std::vector<apoyo::EntradaZip>& entradas, updater::Limites l) {
        const QString archivo = tmp.filePath(QStringLiteral("p.zip"));
        apoyo::escribir(archivo, apoyo::zip(entradas, tmp.path()));
        FalloDescarga fallo = FalloDescarga::ninguno;
        const bool ok =
            updater::desempaquetar(archivo, tmp.filePath(QStringLiteral("nuevo")), &fallo, l);
        return std::pair{ok, fallo};
    };
    std::vector<apoyo::EntradaZip> muchas;
    for (int n = 0; n < 11; ++n) muchas.push_back({QStringLiteral("f%1").arg(n), "x"});
    EXPECT_EQ(probar(muchas, {.bytes = 1 << 20, .entradas = 10}),
              (std::pair{false, FalloDescarga::demasiado_grande}));
    // The archive has eleven entries against a limit of ten, and not even its first file is left
    // on disk.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("nuevo/f0"))));
    // Exactly ten entries remain, and the limit itself is allowed.
    muchas.pop_back();
    EXPECT_EQ(probar(muchas, {.bytes = 1 << 20, .entradas = 10}),
              (std::pair{true, FalloDescarga::ninguno}));

    // Zeros pack to almost nothing: a bomb is small until it is unpacked.
    const std::vector<apoyo::EntradaZip> bomba{{QStringLiteral("a"), QByteArray(600 * 1024, 0)},
                                               {QStringLiteral("b"), QByteArray(600 * 1024, 0)}};
    // Each file is 614400 bytes and would fit in 1048576 alone; together they make 1228800, so the
    // limit applies to the sum. The doubled limit below lets both through.
    EXPECT_EQ(probar(bomba, {.bytes = 1 << 20}),
              (std::pair{false, FalloDescarga::demasiado_grande}));
    EXPECT_EQ(probar(bomba, {.bytes = 2 << 20}), (std::pair{true, FalloDescarga::ninguno}));
}
