/*
 * Registers the bundled font folder, then checks that each family and weight asked for is the one
 * Qt really finds.
 */
#include "ui/fuentes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QFontInfo>

#include "aplicacion.h"

namespace {

TEST(Fuentes, TheBundledFamiliesResolveWithTheirWeights) {
    aplicacion();
    // Relative to the working directory, so the test must run from the folder that holds DATA.
    ASSERT_TRUE(registrar_fuentes(QDir::current().filePath(QStringLiteral("DATA/fonts"))));
    const struct {
        const char* familia;
        QFont::Weight peso;
    } casos[] = {{"IBM Plex Sans", QFont::Normal},   {"IBM Plex Sans", QFont::DemiBold},
                 {"IBM Plex Sans", QFont::Bold},     {"IBM Plex Mono", QFont::Normal},
                 {"IBM Plex Mono", QFont::DemiBold}, {"IBM Plex Mono", QFont::Bold}};
    for (const auto& c : casos) {
        QFont fuente(QString::fromLatin1(c.familia), 12);
        fuente.setWeight(c.peso);
        // QFont only repeats the request; QFontInfo tells what was matched, which exposes a
        // substitute.
        const QFontInfo hallada(fuente);
        EXPECT_EQ(hallada.family(), QString::fromLatin1(c.familia)) << c.familia << ' ' << c.peso;
        EXPECT_EQ(hallada.weight(), c.peso) << c.familia;
    }
}

}  // namespace
