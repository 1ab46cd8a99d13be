// Frame measurements, the beep tone and device-string handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/audio/audio.h"

namespace {

// The expected values are int because the magnitude of -32768 is 32768, one more than an int16_t
// can hold.
struct Medida {
    const char* caso;
    std::vector<std::int16_t> frame;
    int rms;
    int pico;
};

TEST(Medidas, RmsAndPeakOfFrames) {
    std::vector<std::int16_t> un_pico(160, 0);
    un_pico[37] = -32768;
    const std::vector<Medida> casos{
        {"all 1000", std::vector<std::int16_t>(160, 1000), 1000, 1000},
        {"zeros", std::vector<std::int16_t>(160, 0), 0, 0},
        {"empty", {}, 0, 0},
        {"full negative scale", std::vector<std::int16_t>(160, -32768), 32768, 32768},
        {"one sample at -32768", un_pico, 2590, 32768},  // sqrt(32768^2/160) = 2590.5
        {"rms truncated", {3, -4}, 3, 4},                // sqrt(12.5) = 3.54
        {"alternating", {-1000, 1000, -1000, 1000}, 1000, 1000},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(audio::rms(c.frame), c.rms) << c.caso;
        EXPECT_EQ(audio::pico(c.frame), c.pico) << c.caso;
    }
}

TEST(Medidas, BeepIsTheEndOfOverTone) {
    // 960 samples last 120 ms at 8000 Hz. A wrong size stops the test here, because the checks
    // below read up to index 41.
    ASSERT_EQ(audio::BEEP.size(), 960u);
    // At 600 Hz and 8000 Hz the phase moves 27 degrees a sample, so sample k is 3276 * sin(27° *
    // k), rounded: k = 3 gives 3235.7, stored as 3236, where truncation would give 3235.
    const std::vector<std::int16_t> comienzo{0, 1487, 2650, 3236, 3116, 2316, 1012, -512};
    EXPECT_TRUE(std::equal(comienzo.begin(), comienzo.end(), audio::BEEP.begin()));
    EXPECT_EQ(audio::BEEP[10], -3276);
    const auto [menor, mayor] = std::minmax_element(audio::BEEP.begin(), audio::BEEP.end());
    EXPECT_EQ(*menor, -3276);
    EXPECT_EQ(*mayor, 3276);
    // 600 Hz at 8000 Hz repeats every 40 samples.
    EXPECT_EQ(audio::BEEP[40], 0);
    EXPECT_EQ(audio::BEEP[41], 1487);
}

TEST(Medidas, IndiceOfDeviceStrings) {
    struct Caso {
        QString valor;
        std::optional<int> indice;
    };
    // The index is the number before the first colon and has to start the string: later colons
    // belong to the name, and "x3:name" has no index although it holds a digit.
    const std::vector<Caso> casos{
        {"", std::nullopt},
        {"7:USB Audio Device", 7},
        {"12:HDA Intel PCH: ALC892 Analog (hw:0,0)", 12},
        {"0:default", 0},
        {"not a device", std::nullopt},  // a hand-edited value: the default device
        {"x3:name", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(audio::indice(c.valor), c.indice) << c.valor.toStdString();
}

TEST(Medidas, BuscarMatchesByNameThenWithoutTheAlsaSuffix) {
    // The order matters: entry 5 equals entry 6 once its suffix is dropped, so a search that tried
    // both rules on each entry in turn would return 5 for "8:Radio: A".
    const QStringList lista{
        "0:default",
        "3:USB Audio CODEC: - (hw:2,0)",
        "4:HDA Intel PCH: ALC892 Analog (hw:0,0)",
        "5:Radio: A (hw:1,0)",
        "6:Radio: A",
        "7:Mic (hw:x,0)",
    };
    struct Caso {
        const char* caso;
        QString guardado;
        QString esperado;
    };
    // The saved index plays no part in the match; the result is the listed string with its present
    // index, or an empty string when nothing matches.
    const std::vector<Caso> casos{
        {"same name, index moved", "1:HDA Intel PCH: ALC892 Analog (hw:0,0)",
         "4:HDA Intel PCH: ALC892 Analog (hw:0,0)"},
        {"colons inside the name stay whole", "9:Radio: A (hw:1,0)", "5:Radio: A (hw:1,0)"},
        {"card changed from 1 to 2", "2:USB Audio CODEC: - (hw:1,0)",
         "3:USB Audio CODEC: - (hw:2,0)"},
        {"exact match wins over an earlier suffix match", "8:Radio: A", "6:Radio: A"},
        {"suffix dropped entirely", "1:USB Audio CODEC: -", "3:USB Audio CODEC: - (hw:2,0)"},
        {"no colon: the whole value is the name", "default", "0:default"},
        {"not connected", "3:Headset (hw:3,0)", ""},
        {"not a suffix: digits required", "7:Mic (hw:y,0)", ""},
        {"different base name", "3:USB Audio CODEC: + (hw:2,0)", ""},
        {"empty saved value matches nothing listed", "", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(audio::buscar_en(c.guardado, lista), c.esperado) << c.caso;
    }
    EXPECT_EQ(audio::buscar_en("3:x", {}), "");
}

TEST(Medidas, SuffixNeedsWhiteSpaceBeforeIt) {
    // Without the space nothing is cut, so the names "Card(hw:1,0)" and "Card(hw:2,0)" stay
    // different.
    EXPECT_EQ(audio::buscar_en("1:Card(hw:1,0)", {"2:Card(hw:2,0)"}), "");
    // A tab and two spaces both count as the white space, and the numbers may have several digits,
    // so both names come down to "Card".
    EXPECT_EQ(audio::buscar_en("1:Card\t(hw:1,0)", {"2:Card  (hw:12,10)"}), "2:Card  (hw:12,10)");
}

}  // namespace
