/*
 * Checks the about tab in English, Spanish and Portuguese: the title text, the body label's format
 * and its place after the title in the layout, and the body text, which has to be the lang::ACERCA
 * entries joined as they stand. The body is then split into lines to check the empty lines around
 * the notices. A separate test varies the title entry in a copy of the English texts.
 */
#include <QLabel>
#include <QLayout>

#include "aplicacion.h"
#include "lang/textos.h"
#include "ui/tabs/about.h"

namespace {

class AboutTest : public ConAplicacion,
                  public ::testing::WithParamInterface<const lang::Textos*> {};

// Splitting the body removes its line breaks, so an entry loses its trailing ones before it is
// compared with a single line: "abc\n\n" becomes "abc". An empty string stays empty.
QString sin_saltos(const QString& s) {
    QString t = s;
    while (t.endsWith(u'\n')) t.chop(1);
    return t;
}

TEST_P(AboutTest, TitleWithTheVersionAndTheNoticesBetweenEmptyLines) {
    const lang::Textos& L = *GetParam();
    AboutTab tab(L);
    auto* titulo = tab.findChild<QLabel*>(QStringLiteral("acerca_titulo"));
    auto* cuerpo = tab.findChild<QLabel*>(QStringLiteral("acerca"));
    ASSERT_TRUE(titulo && cuerpo);

    EXPECT_EQ(titulo->text(), QStringLiteral("Vazadev DRAVIK 0.13"));
    EXPECT_TRUE(cuerpo->wordWrap());
    EXPECT_EQ(cuerpo->alignment(), Qt::AlignTop | Qt::AlignLeft);
    EXPECT_EQ(cuerpo->textFormat(), Qt::PlainText);
    EXPECT_GT(tab.layout()->indexOf(cuerpo), tab.layout()->indexOf(titulo));

    QString todo;
    // The entries of ACERCA are pointers to members of Textos, so one list picks the same fields
    // from whichever language L is.
    for (auto entrada : lang::ACERCA) todo += L.*entrada;
    EXPECT_EQ(cuerpo->text(), todo);

    // Credit lines, an empty line, the warranty, an empty line, the two lines of the use
    // notice, an empty line, credit lines again.
    const QStringList lineas = cuerpo->text().split(u'\n');
    const qsizetype g = lineas.indexOf(sin_saltos(L.aboutText04));
    // The lines from g - 2 to g + 5 are indexed below, so both ends are checked first. If the
    // warranty is not found, g is -1 and the test stops here.
    ASSERT_GT(g, 1);
    ASSERT_LT(g + 5, lineas.size());
    EXPECT_EQ(lineas[g - 1], QString());
    EXPECT_FALSE(lineas[g - 2].isEmpty());
    EXPECT_EQ(lineas[g + 1], QString());
    EXPECT_EQ(lineas[g + 2], sin_saltos(L.aboutText05));
    EXPECT_EQ(lineas[g + 3], sin_saltos(L.aboutText06));
    EXPECT_EQ(lineas[g + 4], QString());
    EXPECT_EQ(lineas[g + 5], sin_saltos(L.aboutText07));
}

std::string idioma(const ::testing::TestParamInfo<const lang::Textos*>& info) {
    // The parameters are pointers to the language objects, so comparing addresses is enough to
    // choose the suffix of the test's name.
    if (info.param == &lang::spanish) return "spanish";
    if (info.param == &lang::portugues) return "portugues";
    return "english";
}

INSTANTIATE_TEST_SUITE_P(Idiomas, AboutTest,
                         ::testing::Values(&lang::english, &lang::spanish, &lang::portugues),
                         idioma);

TEST_F(ConAplicacion, AboutTitleHasOneSpaceWhateverTheTitleEntryCarries) {
    for (const char* entrada : {"Vazadev DRAVIK", "  Vazadev DRAVIK   ", "Vazadev DRAVIK\n"}) {
        // A copy takes the altered title, so lang::english stays intact for the other tests.
        lang::Textos L = lang::english;
        L.TITULO_APP = lang::Texto(entrada);
        AboutTab tab(L);
        EXPECT_EQ(tab.findChild<QLabel*>(QStringLiteral("acerca_titulo"))->text(),
                  QStringLiteral("Vazadev DRAVIK 0.13"))
            << entrada;
    }
}

}  // namespace
