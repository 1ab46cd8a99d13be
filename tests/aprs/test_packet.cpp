/*
 * Feeds literal network lines to aprs::parsear and compares the resulting packet, or the error
 * text, with a table row. One parameterised test runs once per row, and the row's class decides
 * whether it ends at the error or goes on to compare the packet's fields. Separately,
 * aprs::passcode is compared with a fixed number and with a second computation written here, so
 * both have to agree. No state passes from one row to the next.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "core/aprs/packet.h"

namespace {

// The expected outcome of a line: "error" means no packet comes back, while "otro" means a packet
// that parses but holds neither a message nor a response.
enum class Clase { mensaje, respuesta, otro, error };

// The defaults let a row leave out trailing fields. An "otro" row gives only the origin, since the
// test compares nothing else of such a packet beyond the raw line and the two empty optionals.
struct Caso {
    const char* linea;
    Clase clase;
    const char* origen = "";
    const char* destino = "";  // addressee of a message or a response
    const char* texto = "";    // message text, or the response's kind
    const char* numero = "";
    const char* error = "";
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as Caso.
// A failing row is then shown by its line.
void PrintTo(const Caso& c, std::ostream* os) {
    *os << '"' << c.linea << '"';
}

class Lineas : public testing::TestWithParam<Caso> {};

TEST_P(Lineas, SeLeenComoEnLaRed) {
    const Caso& c = GetParam();
    // Latin-1 maps each byte to one character, so the row with byte F1 keeps its length and
    // arrives as U+00F1.
    const QString linea = QString::fromLatin1(c.linea);
    const aprs::Parseo r = aprs::parsear(linea);
    if (c.clase == Clase::error) {
        ASSERT_FALSE(r.paquete.has_value());
        EXPECT_EQ(r.error, QString::fromLatin1(c.error));
        return;
    }
    // The assertion ends the test here when parsing failed, so the optional is not dereferenced
    // empty; the parser's own message is printed.
    ASSERT_TRUE(r.paquete.has_value()) << r.error.toStdString();
    const aprs::Paquete& p = *r.paquete;
    EXPECT_EQ(p.raw, linea);
    EXPECT_EQ(p.origen, QString::fromLatin1(c.origen));
    // Comparing has_value() with the class checks both directions: a message must be present in a
    // message row and absent from the others. The same holds for the response below, so no packet
    // may carry both.
    EXPECT_EQ(p.mensaje.has_value(), c.clase == Clase::mensaje);
    EXPECT_EQ(p.respuesta.has_value(), c.clase == Clase::respuesta);
    if (p.mensaje) {
        EXPECT_EQ(p.mensaje->destino, QString::fromLatin1(c.destino));
        EXPECT_EQ(p.mensaje->texto, QString::fromLatin1(c.texto));
        EXPECT_EQ(p.mensaje->numero, QString::fromLatin1(c.numero));
    }
    if (p.respuesta) {
        EXPECT_EQ(p.respuesta->destino, QString::fromLatin1(c.destino));
        EXPECT_EQ(p.respuesta->tipo, QString::fromLatin1(c.texto));
        EXPECT_EQ(p.respuesta->numero, QString::fromLatin1(c.numero));
    }
}

// The addressee takes nine characters padded with spaces, then a colon. In "{MM}AA" the number is
// MM and what follows the brace is dropped; "{toolong1" has eight characters after the brace and
// stays as text. "ack00001" keeps its zeros, and "ackbar is here" remains a message.
const Caso CASOS[] = {
    // Messages.
    {"LU1ABC>APRS,TCPIP*,qAC,T2ARGENT::LU9XYZ   :Hola que tal{12", Clase::mensaje, "LU1ABC",
     "LU9XYZ", "Hola que tal", "12"},
    {"EA4GKQ-9>APDR15,TCPIP*,qAC,T2SPAIN::LU1ABC-11:73 de EA4GKQ", Clase::mensaje, "EA4GKQ-9",
     "LU1ABC-11", "73 de EA4GKQ", ""},
    {"KJ4ERJ-AL>APWW10,TCPIP*,qAS,KJ4ERJ::W1ABC    :Test message{MM}AA", Clase::mensaje,
     "KJ4ERJ-AL", "W1ABC", "Test message", "MM"},
    {"W1ABC>APWW11,TCPIP*,qAC,T2USA::KJ4ERJ-AL:new session{3}", Clase::mensaje, "W1ABC",
     "KJ4ERJ-AL", "new session", "3"},
    {"W1AW>APRS,TCPIP*,qAC,T2USA::BLN1     :Net tonight at 8pm", Clase::mensaje, "W1AW", "BLN1",
     "Net tonight at 8pm", ""},
    {"N0CALL>APRS,TCPIP*::N0CALL   :PARM.Volt,Temp", Clase::mensaje, "N0CALL", "N0CALL",
     "PARM.Volt,Temp", ""},
    {"LU9XYZ>APRS::LU1ABC   :use {braces} here", Clase::mensaje, "LU9XYZ", "LU1ABC",
     "use {braces} here", ""},
    {"LU9XYZ>APRS::LU1ABC   :{toolong1", Clase::mensaje, "LU9XYZ", "LU1ABC", "{toolong1", ""},
    {"LU9XYZ>APRS::LU1ABC   :a {b} c{7", Clase::mensaje, "LU9XYZ", "LU1ABC", "a {b} c", "7"},
    {"LU9XYZ>APRS::LU1ABC   :{5", Clase::mensaje, "LU9XYZ", "LU1ABC", "", "5"},
    {"LU9XYZ>APRS::LU1ABC   :", Clase::mensaje, "LU9XYZ", "LU1ABC", "", ""},
    {"LU9XYZ>APRS::LU1ABC   :ackbar is here", Clase::mensaje, "LU9XYZ", "LU1ABC", "ackbar is here",
     ""},
    {"lu9xyz>APRS::LU1ABC   :a\xF1o", Clase::mensaje, "lu9xyz", "LU1ABC", "a\xF1o", ""},
    {"LU9XYZ>APRS::LU1ABC   ::two:colons:", Clase::mensaje, "LU9XYZ", "LU1ABC", ":two:colons:", ""},
    // Acknowledgements and rejections.
    {"LU9XYZ>APOSB,TCPIP*,qAS,LU9XYZ::LU1ABC   :ack12", Clase::respuesta, "LU9XYZ", "LU1ABC", "ack",
     "12"},
    {"KJ4ERJ-AL>APWW10,TCPIP*::W1ABC    :ackMM}AA", Clase::respuesta, "KJ4ERJ-AL", "W1ABC", "ack",
     "MM"},
    {"LU9XYZ>APRS::LU1ABC   :ack00001  ", Clase::respuesta, "LU9XYZ", "LU1ABC", "ack", "00001"},
    {"LU9XYZ>APRS,TCPIP*::LU1ABC   :rej5", Clase::respuesta, "LU9XYZ", "LU1ABC", "rej", "5"},
    // Other data types: not messages.
    {"LU1ABC-9>APDR16,TCPIP*,qAC,T2ARGENT:=3430.00S/05815.00W[/A=000123", Clase::otro, "LU1ABC-9"},
    {"LU1ABC-11>APZQVX,TCPIP*:@030405z3430.00S/05815.00Wy comment", Clase::otro, "LU1ABC-11"},
    {"K6ABC-9>S32U6T,WIDE1-1,WIDE2-1,qAR,K6XYZ-10:`c52l!D>/]\"4(}=", Clase::otro, "K6ABC-9"},
    {"N0CALL>APRS,TCPIP*,qAC,T2USA:;LEADER   *092345z4903.50N/07201.75W>088/036", Clase::otro,
     "N0CALL"},
    {"FW1234>APRS,TCPXX*,qAX,CWOP-3:@030405z3430.00S/05815.00W_180/005g010t068r000p000h55b10130",
     Clase::otro, "FW1234"},
    {"N0CALL>APRS,TCPIP*,qAC,T2USA:}K1ABC>APRS,TCPIP,N0CALL*::LU1ABC   :hidden{1", Clase::otro,
     "N0CALL"},
    {"LU1ABC>APRS,TCPIP*,qAC,T2ARGENT:>Operating on Dravik", Clase::otro, "LU1ABC"},
    {"LU1ABC>APRS:?APRS?", Clase::otro, "LU1ABC"},
    // Failures.
    {"", Clase::error, "", "", "", "", "packet is empty"},
    {"esto no es un paquete", Clase::error, "", "", "", "", "packet has no body"},
    {"# aprsc 2.1.19 3 Dec 2023 04:05:06 GMT T2ARGENT 10.0.0.1:14580", Clase::error, "", "", "", "",
     "header has no destination"},
    {"LU1ABC>APRS,TCPIP*:", Clase::error, "", "", "", "", "packet body is empty"},
    {">APRS:!3430.00S/05815.00W-", Clase::error, "", "", "", "", "invalid source callsign"},
    {"LU1ABC-123>APRS:>x", Clase::error, "", "", "", "", "invalid source callsign"},
    {"LU1ABC12345>APRS:>x", Clase::error, "", "", "", "", "invalid source callsign"},
    {"LU 1ABC>APRS:>x", Clase::error, "", "", "", "", "invalid source callsign"},
    {"LU1ABC->APRS:>x", Clase::error, "", "", "", "", "invalid source callsign"},
    {"LU1ABC>:>x", Clase::error, "", "", "", "", "invalid destination"},
    {"LU1ABC>APRS,TCP IP:>x", Clase::error, "", "", "", "", "invalid path"},
    {"LU1ABC>APRS,,qAC:>x", Clase::error, "", "", "", "", "invalid path"},
    {"LU1ABC>APRS::LU9XYZ:hola", Clase::error, "", "", "", "", "invalid message addressee"},
    {"LU1ABC>APRS::LU9XYZ   hola", Clase::error, "", "", "", "", "invalid message addressee"},
    {"LU1ABC>APRS::         :hola", Clase::error, "", "", "", "", "invalid message addressee"},
    {"LU1ABC>APRS::LU9\rXYZ  :hola", Clase::error, "", "", "", "", "invalid message addressee"},
};

INSTANTIATE_TEST_SUITE_P(Tabla, Lineas, testing::ValuesIn(CASOS));

// The published algorithm, written out on its own: the hash starts at 0x73E2; characters at
// even positions are XORed into the high byte, those at odd positions into the low byte;
// the result keeps 15 bits.
int passcode_de_referencia(std::string call) {
    // Without a dash find() gives npos, and substr then keeps the whole callsign.
    call = call.substr(0, call.find('-'));
    std::uint16_t hash = 0x73E2;
    for (std::size_t i = 0; i < call.size(); ++i) {
        // The cast to unsigned char comes first because toupper() is undefined for negative values
        // other than EOF.
        const auto c =
            static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(call[i])));
        // For "K1A" the hash goes 73E2, 38E2 after K, 38D3 after 1 and 79D3 after A, which is
        // 31187.
        hash ^= (i % 2 == 0) ? static_cast<std::uint16_t>(c << 8) : c;
    }
    return hash & 0x7FFF;
}

TEST(Passcode, ValoresPublicadosYCalculados) {
    // These fixed numbers do not depend on the reference function. The second one shows that case
    // and the suffix after the dash leave the result unchanged.
    EXPECT_EQ(aprs::passcode(QStringLiteral("N0CALL")), 13023);
    EXPECT_EQ(aprs::passcode(QStringLiteral("n0call-9")), 13023);
    // The list covers odd and even lengths, suffixes and lower case. For the empty string the loop
    // never runs and the result is the start value, 29666.
    for (const char* call : {"LU1ABC", "EA4GKQ-11", "W1AW", "K1A", "VK2XYZ-15", "qx9zul", ""}) {
        EXPECT_EQ(aprs::passcode(QString::fromLatin1(call)), passcode_de_referencia(call)) << call;
    }
}

}  // namespace
