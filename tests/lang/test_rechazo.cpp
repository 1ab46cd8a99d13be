/*
 * Checks that motivo_rechazo turns a numeric refusal code into a text of the table it is given: 1,
 * 2 and 3 have texts of their own, and 0, 4, 255 and -1 fall back to REFU_STR_UNKNOW.
 */
#include "lang/rechazo.h"

#include <gtest/gtest.h>

#include "lang/textos.h"

namespace {

TEST(Rechazo, EachCodeHasItsTextAndAnyOtherIsUnknown) {
    const struct {
        int razon;
        lang::Texto lang::Textos::*clave;
    } casos[] = {
        {1, &lang::Textos::REFU_STR_INCORRECT}, {2, &lang::Textos::REFU_STR_USERCODE},
        {3, &lang::Textos::REFU_STR_UPGRADE},   {0, &lang::Textos::REFU_STR_UNKNOW},
        {4, &lang::Textos::REFU_STR_UNKNOW},    {255, &lang::Textos::REFU_STR_UNKNOW},
        {-1, &lang::Textos::REFU_STR_UNKNOW},
    };
    for (const lang::Textos* L : {&lang::english, &lang::spanish, &lang::portugues}) {
        for (const auto& c : casos) {
            EXPECT_EQ(lang::motivo_rechazo(*L, c.razon), QString(L->*c.clave)) << c.razon;
        }
    }
    // The loop reads its expected texts from the same tables, so these literals tie a code to
    // actual wording.
    EXPECT_EQ(lang::motivo_rechazo(lang::english, 3), QStringLiteral("Version upgrade needed"));
    EXPECT_EQ(lang::motivo_rechazo(lang::spanish, 1), QStringLiteral("Codigo incorrecto"));
}

}  // namespace
