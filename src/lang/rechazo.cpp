/*
 * Turns a numeric refusal code into a text picked from the language table passed in, so the same
 * switch serves each language.
 */
#include "lang/rechazo.h"

namespace lang {

QString motivo_rechazo(const Textos& L, int razon) {
    switch (razon) {
        case 1:
            return L.REFU_STR_INCORRECT;
        case 2:
            return L.REFU_STR_USERCODE;
        case 3:
            return L.REFU_STR_UPGRADE;
        // Zero, negative codes and those above 3 end here, so the caller gets a table text for any
        // int: 7 with the Portuguese table gives "Rejeição desconhecida".
        default:
            return L.REFU_STR_UNKNOW;
    }
}

}  // namespace lang
