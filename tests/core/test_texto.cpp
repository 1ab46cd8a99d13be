/*
 * Checks that the text helpers cut, count and sort by code point although QString stores UTF-16
 * units. The three constants supply the awkward cases: a surrogate pair, a character just above
 * the surrogates and a surrogate without its pair.
 */
#include "core/texto.h"

#include <gtest/gtest.h>

namespace {

// U+1F600 (an astral character, two UTF-16 units) and U+E000 (the first unit above the
// surrogates): UTF-16 order and code-point order disagree on them.
const QString CARA = QString::fromUtf8("\xF0\x9F\x98\x80");
const QString PRIVADO = QString(QChar(0xE000));
const QString SUELTO = QString(QChar(0xD83D));  // a high surrogate with no pair

// Here n counts code points, not UTF-16 units.
struct Corte {
    QString texto;
    qsizetype n;
    QString esperado;
};

TEST(Texto, CutsByCodePointAndNeverSplitsAPair) {
    // An n past the end gives the whole text, and zero or less gives an empty one. Two faces are
    // four units, yet n = 2 takes both. An unpaired surrogate counts as one character.
    const Corte casos[] = {
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("abc"), -1, QString()},
        {CARA + CARA + u'x', 1, CARA},
        {CARA + CARA + u'x', 2, CARA + CARA},
        {u'a' + CARA, 1, QStringLiteral("a")},
        {u'a' + SUELTO, 2, u'a' + SUELTO},
        {SUELTO + u'b' + u'c', 2, SUELTO + u'b'},
    };
    for (const Corte& c : casos) {
        EXPECT_EQ(texto::primeros(c.texto, c.n), c.esperado) << c.texto.toStdString() << " " << c.n;
    }
}

TEST(Texto, CountsCodePoints) {
    EXPECT_EQ(texto::caracteres(u""), 0);
    EXPECT_EQ(texto::caracteres(QStringLiteral("año")), 3);
    EXPECT_EQ(texto::caracteres(CARA + CARA), 2);
    EXPECT_EQ(texto::caracteres(SUELTO + u'b'), 2);
    // The surrogate is the last unit here, so there is no following unit to pair it with and it
    // still counts as one.
    EXPECT_EQ(texto::caracteres(u'b' + SUELTO), 2);
}

TEST(Texto, OrdersByCodePointAndDropsRepeats) {
    // QString's own order would put PRIVADO after CARA.
    EXPECT_TRUE(texto::menor(PRIVADO, CARA));
    // CARA starts with unit D83D, below E000, but its code point 1F600 is above it.
    EXPECT_FALSE(texto::menor(CARA, PRIVADO));
    EXPECT_TRUE(texto::menor(QStringLiteral("ab"), QStringLiteral("abc")));
    // Equal texts are not less than each other, as sorting requires of its comparison.
    EXPECT_FALSE(texto::menor(QStringLiteral("abc"), QStringLiteral("abc")));

    // The two copies of CARA are not adjacent, so a pass over neighbours alone would miss the
    // repeat.
    QStringList lista{CARA, QStringLiteral("b"), PRIVADO, QStringLiteral("a"), CARA};
    texto::ordenar_unicos(lista);
    EXPECT_EQ(lista, (QStringList{QStringLiteral("a"), QStringLiteral("b"), PRIVADO, CARA}));

    QStringList bajos{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("z")};
    texto::ordenar_unicos(bajos);
    EXPECT_EQ(bajos, (QStringList{QStringLiteral("a"), QStringLiteral("z")}));
}

}  // namespace
