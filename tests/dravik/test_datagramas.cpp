/*
 * Pins the wire format of the datagram layer byte for byte, in both directions. The sending half
 * compares control texts, the voice header and whole voice frames with literal expected bytes. The
 * receiving half feeds raw bytes to interpretar and looks at which alternative of the returned
 * variant comes back and what it holds. Between the two, samples are turned into bytes and back. A
 * voice datagram is a 30-byte header followed by 320 bytes of audio, and most offsets used below
 * follow from that.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <span>
#include <string>

#include "core/dravik/datagramas.h"

namespace {

// The span borrows the array's storage and copies nothing. A temporary passed here lasts only to
// the end of the full expression, so a result that is kept needs its array kept too, as the tables
// below do.
std::span<const char> bytes(const QByteArray& b) {
    return {b.constData(), size_t(b.size())};
}
// Takes the length from the string instead of looking for a terminator. The text given to it is
// often split in two literals, because a hex escape would otherwise swallow a following letter
// such as A or E as one more digit.
QByteArray raw(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

struct Golden {
    const char* nombre;
    QByteArray obtenido;
    QByteArray esperado;
};

TEST(Datagramas, ControlTextsAreRightAlignedFixedWidthFields) {
    // Each field is padded on the left to its width: a login is 5 + 8 + 8 bytes, so "LU1ABC" gains
    // two spaces and "1234" four. A value longer than its field is not cut but pushes the rest
    // along: a nine-letter call makes the login 22 bytes. Only the pmsg message is cut, to 20
    // characters, and that happens before each non-ASCII character becomes one "?".
    const Golden casos[] = {
        {"login six-letter call", datagrama::login("LU1ABC", "1234"), "LOGIN  LU1ABC    1234"},
        {"login eight-letter call", datagrama::login("LU1ABCDE", "12345678"),
         "LOGINLU1ABCDE12345678"},
        {"login long call moves the code", datagrama::login("LU1ABCDEF", "1"),
         "LOGINLU1ABCDEF       1"},
        {"logout", datagrama::logout(), "LOGOUT"},
        {"info", datagrama::info("LU1ABC"), "INFO  LU1ABC             WINDOWS 0.13"},
        {"pong", datagrama::pong("LU1ABC", "ARG"), "PONG  LU1ABC     ARG"},
        {"pong ten-letter room kept whole", datagrama::pong("LU1ABC", "ROOM123456"),
         "PONG  LU1ABCROOM123456"},
        {"pmsg", datagrama::pmsg("ARG", "hola"), "PMSG     ARG                hola"},
        {"pmsg empty message is 20 spaces", datagrama::pmsg("ARG", ""),
         "PMSG     ARG" + QByteArray(20, ' ')},
        {"pmsg message cut to 20", datagrama::pmsg("ARG", "abcdefghijklmnopqrstuvwxy"),
         "PMSG     ARGabcdefghijklmnopqrst"},
        {"pmsg ten-letter room kept whole", datagrama::pmsg("ROOM123456", "x"),
         "PMSGROOM123456                   x"},
        {"non-ASCII becomes one ? per character",
         datagrama::pong(QString::fromUtf8("EÑE\xF0\x9F\x93\xBB"), QString::fromUtf8("SALÓN")),
         "PONG    E?E?   SAL?N"},
        {"pmsg cuts characters, not bytes",
         datagrama::pmsg("A", QString::fromUtf8("ñññññññññññññññññññññññ")),
         "PMSG       A" + QByteArray(20, '?')},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.nombre;
    // 4 for the word, 8 for the call and 25 for the right-aligned version text.
    EXPECT_EQ(datagrama::info("LU1ABC").size(), 37);
    EXPECT_EQ(datagrama::login("LU1ABC", "1234").size(), 21);
}

TEST(Datagramas, VoiceHeaderLayout) {
    // The numbers are chosen so that each byte can be told apart: 1193046 is 0x123456, 258 is
    // 0x0102, and 0x1A7 does not fit the single session byte, so only 0xA7 is sent.
    datagrama::Emisor e{"LU1ABC", "ROOM123456", 1193046, 258, 0x1A7};
    const QByteArray h = datagrama::cabecera(datagrama::TIPO_AUDIO, e);
    ASSERT_EQ(h.size(), 30);
    EXPECT_EQ(h.left(20), QByteArray("DPCM  LU1ABCROOM1234"));  // room cut to eight
    // Offsets 20 to 29. The ID goes most significant byte first (12 34 56) but the sequence least
    // significant first (02 01); the type is at 28 and the session at 29.
    const unsigned char resto[] = {0, 0, 0x12, 0x34, 0x56, 0x02, 0x01, 1, 1, 0xA7};
    EXPECT_EQ(h.mid(20), QByteArray(reinterpret_cast<const char*>(resto), 10));

    // Only the low 24 bits of the DMR ID and 16 bits of the sequence travel.
    e = {"LU1ABCDE", "AR", 0x7F123456, 65536 + 3, 253};
    // The end frame is as long as an audio frame: the same header with type 16, then 320 zero
    // bytes. Sequence 65539 wraps to 3 and is sent as 03 00.
    const QByteArray fin = datagrama::frame_fin(e);
    ASSERT_EQ(fin.size(), 350);
    EXPECT_EQ(fin.left(20), QByteArray("DPCMLU1ABCDE      AR"));
    const unsigned char fin_resto[] = {0, 0, 0x12, 0x34, 0x56, 0x03, 0x00, 1, 16, 253};
    EXPECT_EQ(fin.mid(20, 10), QByteArray(reinterpret_cast<const char*>(fin_resto), 10));
    EXPECT_EQ(fin.mid(30), QByteArray(320, '\0'));
}

TEST(Datagramas, AudioFrameCarriesThePcmAfterTheHeader) {
    QByteArray pcm(320, '\0');
    // Seven is odd, so 256 consecutive bytes all differ once wrapped to a char (i = 37 gives 259,
    // stored as 3). A shifted or swapped byte would show.
    for (int i = 0; i < 320; ++i) pcm[i] = char(i * 7);
    const datagrama::Emisor e{"LU1ABC", "ARG", 7, 0, 1};
    const QByteArray d = datagrama::frame_audio(e, bytes(pcm));
    ASSERT_EQ(d.size(), 350);
    EXPECT_EQ(d.left(30), datagrama::cabecera(datagrama::TIPO_AUDIO, e));
    EXPECT_EQ(d.mid(30), pcm);
}

TEST(Datagramas, SamplesAreSignedSixteenBitLeastSignificantByteFirst) {
    const std::int16_t valores[] = {0, 1, -1, 0x1234, -0x1234, 32767, -32768, 0x00FF, -256};
    // The explicit length is needed because the data starts with a zero byte, where a plain
    // literal would end. -0x1234 is 0xEDCC in two's complement, hence CC ED.
    const QByteArray esperado(
        "\x00\x00\x01\x00\xFF\xFF\x34\x12\xCC\xED\xFF\x7F\x00\x80"
        "\xFF\x00\x00\xFF",
        18);
    EXPECT_EQ(datagrama::bytes(valores), esperado);

    datagrama::Muestras frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // Covers nearly the whole range without overflow: the product is taken in int, and index
        // 159 gives 159 * 409 - 32768 = 32263.
        frame[i] = static_cast<std::int16_t>(static_cast<int>(i) * 409 - 32768);
    }
    const QByteArray b = datagrama::bytes(frame);
    ASSERT_EQ(b.size(), datagrama::LARGO_AUDIO);
    EXPECT_EQ(datagrama::muestras({b.constData(), std::size_t(b.size())}), frame);

    // Bytes missing at the end leave silence; an odd last byte is not half a sample.
    const auto corto = datagrama::muestras({esperado.constData(), 5});
    // Five bytes are two whole samples, 0 and 1, and a lone 0xFF. That last byte must leave sample
    // 2 at zero, not turn it into 255 or -1.
    EXPECT_EQ(corto[0], 0);
    EXPECT_EQ(corto[1], 1);
    EXPECT_EQ(corto[2], 0);
    EXPECT_EQ(corto[159], 0);
}

// Builds a received voice datagram: 4 + 8 + 18 = 30 header bytes, then `audio` bytes of sound.
// call8 must be exactly eight bytes or the fixed offsets written here land in the wrong fields.
// Whatever is not set stays 'x', so the cases also show that those bytes do not cause a rejection.
QByteArray dpcm(const QByteArray& call8, int tipo, int sesion, int audio) {
    QByteArray d = "DPCM" + call8 + QByteArray(18, 'x');
    d[25] = char(0x02);
    d[26] = char(0x01);
    d[28] = char(tipo);
    d[29] = char(sesion);
    return d + QByteArray(audio, '\x05');
}

TEST(Datagramas, ReceivedVoiceFrames) {
    struct Caso {
        const char* nombre;
        QByteArray datos;
        QString callsign;
        int tipo, sesion;
        bool con_audio;
    };
    // Blanks are trimmed before hyphens are removed: " LU1A- -" becomes "LU1A- -" and then "LU1A
    // ", keeping its inner space. Audio is handed over only when it is exactly 320 bytes; with 0,
    // 319 or 321 the header still counts.
    const Caso casos[] = {
        {"padded call", dpcm("  LU1ABC", 1, 9, 320), "LU1ABC", 1, 9, true},
        {"hyphens anywhere", dpcm("-LU-1AB-", 1, 9, 320), "LU1AB", 1, 9, true},
        {"hyphen inside spaces", dpcm(" LU1A- -", 1, 9, 320), "LU1A ", 1, 9, true},
        {"end of over", dpcm("  LU1ABC", 16, 200, 320), "LU1ABC", 16, 200, true},
        {"short audio still names the over", dpcm("  LU1ABC", 16, 4, 319), "LU1ABC", 16, 4, false},
        {"header only", dpcm("  LU1ABC", 1, 4, 0), "LU1ABC", 1, 4, false},
        {"long audio not used", dpcm("  LU1ABC", 1, 4, 321), "LU1ABC", 1, 4, false},
        {"undecodable bytes dropped", dpcm(raw("\xFFLU\xC3\xA9\xE2\x82Z"), 1, 1, 320),
         QString::fromUtf8("LU\xC3\xA9Z"), 1, 1, true},
        {"overlong and surrogate forms dropped",
         dpcm(raw("\xC0\xAF"
                  "A\xED\xA0\x80"
                  "B "),
              1, 1, 320),
         "AB", 1, 1, true},
        {"tab and separators trimmed",
         dpcm(raw("\t\x1f"
                  "EA4X \x0b"),
              1, 1, 320),
         "EA4X", 1, 1, true},
    };
    for (const auto& c : casos) {
        const auto r = datagrama::interpretar(bytes(c.datos));
        const auto* v = std::get_if<datagrama::Dpcm>(&r);
        ASSERT_NE(v, nullptr) << c.nombre;
        EXPECT_EQ(v->callsign, c.callsign) << c.nombre;
        EXPECT_EQ(v->tipo, c.tipo) << c.nombre;
        EXPECT_EQ(v->fin(), c.tipo == 16) << c.nombre;
        // Session 200 has the top bit set, so it must be read as unsigned; as a signed char it
        // would be -56.
        EXPECT_EQ(v->sesion, c.sesion) << c.nombre;
        EXPECT_EQ(v->seq, 258u) << c.nombre;  // 0x02 0x01, least significant first
        EXPECT_EQ(v->audio.has_value(), c.con_audio) << c.nombre;
        if (c.con_audio) {
            EXPECT_EQ(*v->audio, c.datos.mid(30)) << c.nombre;
        }
    }
}

TEST(Datagramas, ReceivedControlAndForeignDatagrams) {
    using datagrama::interpretar;
    EXPECT_TRUE(std::holds_alternative<datagrama::Ping>(interpretar(bytes("PING"))));
    // Control words are matched by prefix, so trailing bytes do not matter.
    EXPECT_TRUE(std::holds_alternative<datagrama::Ping>(interpretar(bytes("PINGxyz"))));
    EXPECT_TRUE(std::holds_alternative<datagrama::Ack>(interpretar(bytes("ACK"))));
    EXPECT_TRUE(std::holds_alternative<datagrama::Ack>(interpretar(bytes("ACKnowledged 1"))));

    // The reason is the one unsigned byte after the word. Later bytes are ignored, and a missing
    // byte reads as 0.
    const struct {
        QByteArray datos;
        int razon;
    } refus[] = {{"REFU\x01", 1},
                 {"REFU\x02"
                  "abc",
                  2},
                 {"REFU\xFF", 255},
                 {"REFU", 0}};
    for (const auto& r : refus) {
        const auto d = interpretar(bytes(r.datos));
        ASSERT_TRUE(std::holds_alternative<datagrama::Refu>(d)) << r.datos.toHex().constData();
        EXPECT_EQ(std::get<datagrama::Refu>(d).razon, r.razon);
    }

    // Matching is case-sensitive and starts at the first byte. The 29-byte voice datagram is one
    // short of a header, so it is dropped whole and not read in part.
    const QByteArray ignorados[] = {"",     "AC",    "ack",  "PIN",
                                    "REF",  "HELLO", "DPCM", dpcm("  LU1ABC", 1, 1, 0).left(29),
                                    " PING"};
    for (const auto& d : ignorados)
        EXPECT_TRUE(std::holds_alternative<std::monostate>(interpretar(bytes(d)))) << d.constData();
}

}  // namespace
