/*
 * Pins down the exact text the APRS client puts on the wire, then the two timing decisions behind
 * it: when a beacon is due and when a message counts as a repeat. It needs no socket, thread or
 * real clock, because the current time is passed in as an argument and each expectation can be
 * exact. The line builders are compared byte for byte, endings included, mostly through tables of
 * cases. The repeat filter does keep state, so its calls build on one another and their order
 * matters.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <optional>

#include "core/aprs/client.h"
#include "core/aprs/lineas.h"
#include "core/aprs/repetidos.h"

namespace {

// The first of the two closing colons ends the packet header and the second marks the content as a
// message, so the addressee must follow directly.
const QString CABECERA = QStringLiteral("LU1ABC>APZQVX,TCPIP*,qAC,QX9ZUL-AR::");

TEST(Lineas, LoginYFiltro) {
    // The pass number is no argument: linea_login works it out from the call sign alone.
    EXPECT_EQ(aprs::linea_login(QStringLiteral("N0CALL"), QStringLiteral("0.13")),
              QStringLiteral("user N0CALL pass 13023 vers Vazadev Dravik 0.13\r\n"));
    EXPECT_EQ(aprs::linea_filtro(QStringLiteral("LU1ABC")),
              QStringLiteral("#filter b/LU1ABC-*\r\n"));
}

// The addressee is padded with spaces to nine characters, so LU9X gets five, but a longer one is
// not cut. The number is likewise padded to five digits and may grow past them, as 123456 does.
TEST(Lineas, Mensajes) {
    struct Caso {
        QString destino;
        QString texto;
        // Without a number the line carries no brace at all, so no acknowledgement is asked for.
        std::optional<long long> numero;
        QString esperado;
    };
    const Caso casos[] = {
        {"LU9X", "hola", std::nullopt, CABECERA + "LU9X     :hola\r\n"},
        {"LU9X", "hola", 1, CABECERA + "LU9X     :hola{00001\r\n"},
        {"LU9XYZ-11", "x", 99999, CABECERA + "LU9XYZ-11:x{99999\r\n"},
        {"ABCDEFGHIJK", "x", 123456, CABECERA + "ABCDEFGHIJK:x{123456\r\n"},
        {"", "", std::nullopt, CABECERA + "         :\r\n"},
        {"LU9X", QString::fromUtf8("año ✓"), std::nullopt,
         CABECERA + QString::fromUtf8("LU9X     :año ✓\r\n")},
        // Nothing in a text can end the line or start another one.
        {"LU9X\r\n", "uno\r\n#filter b/X-*\ttab\x7f", std::nullopt,
         CABECERA + "LU9X     :uno#filter b/X-*tab\r\n"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(aprs::linea_mensaje(QStringLiteral("LU1ABC"), c.destino, c.texto, c.numero),
                  c.esperado);
    }
}

// An acknowledgement repeats the sender's number as it came, letters included and without zero
// padding. It ends in a bare LF, where messages end in CR LF.
TEST(Lineas, AcuseDeRecibo) {
    const QString prefijo = QStringLiteral("LU1ABC>APZQVX,TCPIP*,qAC,QX9ZUL-AR::");
    EXPECT_EQ(aprs::linea_ack(QStringLiteral("LU1ABC"), QStringLiteral("EA4GKQ-9"),
                              QStringLiteral("12AB")),
              prefijo + "EA4GKQ-9 :ack12AB\n");
    EXPECT_EQ(
        aprs::linea_ack(QStringLiteral("LU1ABC"), QStringLiteral("KJ4ERJ-AL"), QStringLiteral("7")),
        prefijo + "KJ4ERJ-AL:ack7\n");
    // U+0085 is a control character outside ASCII and is dropped as well. Removal comes before
    // padding: W1X is left and gets six spaces.
    const QString inyectada = aprs::linea_ack(QStringLiteral("LU1ABC"), QStringLiteral("W1\u0085X"),
                                              QStringLiteral("12\r#filter b/EVIL-*\x01"));
    EXPECT_EQ(inyectada, prefijo + "W1X      :ack12#filter b/EVIL-*\n");
}

TEST(Lineas, PosicionEnGradosYMinutos) {
    struct Caso {
        double grados;
        const char* latitud;
        const char* longitud;
    };
    // The fraction of a degree becomes minutes: 0.7128 * 60 = 42.768, written 42.77. Rounding must
    // carry, since 34.999999 would otherwise give 60.00 minutes instead of 35 degrees. The
    // hemisphere comes from the sign before rounding, and zero counts as north and east.
    const Caso casos[] = {
        {-34.5, "3430.00S", "03430.00W"},      {-58.25, "5815.00S", "05815.00W"},
        {0.0, "0000.00N", "00000.00E"},        {-0.0001, "0000.01S", "00000.01W"},
        {40.7128, "4042.77N", "04042.77E"},    {34.999999, "3500.00N", "03500.00E"},
        {179.99999, "18000.00N", "18000.00E"}, {-73.98, "7358.80S", "07358.80W"},
        {9.05, "0903.00N", "00903.00E"},
    };
    for (const Caso& c : casos) {
        // Both functions get the same value, so latitudes beyond 90 appear here too: they are
        // neither rejected nor clamped, and 179.99999 simply takes a third degree digit.
        EXPECT_EQ(aprs::latitud_aprs(c.grados), QString::fromLatin1(c.latitud)) << c.grados;
        EXPECT_EQ(aprs::longitud_aprs(c.grados), QString::fromLatin1(c.longitud)) << c.grados;
    }
}

TEST(Lineas, HoraEnUtc) {
    const QDateTime utc(QDate(2023, 12, 3), QTime(4, 5, 59), Qt::UTC);
    // Day, hour and minute only: the 59 seconds are cut off, not rounded up to 0406.
    EXPECT_EQ(aprs::hora_aprs(utc), QStringLiteral("030405z"));
    // Another zone's clock gives the same instant in UTC.
    EXPECT_EQ(aprs::hora_aprs(utc.toTimeZone(QTimeZone(-3 * 3600))), QStringLiteral("030405z"));
}

TEST(Lineas, Baliza) {
    const QDateTime ahora(QDate(2023, 12, 3), QTime(4, 5, 30), Qt::UTC);
    const QString comentario =
        QStringLiteral("yVazadev Dravik by QX9ZUL - https://www.qrz.com/db/LU1ABC\n");
    struct Caso {
        const char* ssid;
        const char* lat;
        const char* lon;
        // Empty means that no beacon line is built at all, rather than one with a default in place
        // of the bad setting.
        std::optional<QString> esperado;
    };
    const Caso casos[] = {
        {"11", "-34.5", "-58.25",
         "LU1ABC-11>APZQVX,TCPIP*:@030405z3430.00S/05815.00W" + comentario},
        {" 1 ", " 12.5", "7", "LU1ABC-1>APZQVX,TCPIP*:@030405z1230.00N/00700.00E" + comentario},
        {"015", "0.0", "0.0", "LU1ABC-15>APZQVX,TCPIP*:@030405z0000.00N/00000.00E" + comentario},
        {"0", "-34.5", "-58.25", std::nullopt},
        {"16", "-34.5", "-58.25", std::nullopt},
        {"-1", "-34.5", "-58.25", std::nullopt},
        {"once", "-34.5", "-58.25", std::nullopt},
        {"", "-34.5", "-58.25", std::nullopt},
        {"11", "sur", "-58.25", std::nullopt},
        {"11", "-34.5", "", std::nullopt},
        {"11", "nan", "-58.25", std::nullopt},
        {"11", "-34.5", "inf", std::nullopt},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(aprs::linea_baliza(QStringLiteral("LU1ABC"), QString::fromLatin1(c.ssid),
                                     QString::fromLatin1(c.lat), QString::fromLatin1(c.lon), ahora),
                  c.esperado)
            << c.ssid << ' ' << c.lat << ' ' << c.lon;
    }
}

TEST(Baliza, Calendario) {
    struct Caso {
        double ahora, ultima;
        int intervalo;
        bool activo, toca;
    };
    // The comparison is strict: 1000 - 700 = 300 is not yet due, 300.5 is. A last time of 0 makes
    // the elapsed time huge, which lets the first beacon out at once.
    const Caso casos[] = {
        {1.7e9, 0, 300, true, true},     // the first tick after connecting
        {1.7e9, 0, 300, false, false},   // not connected, or closed
        {1000, 700, 300, true, false},   // exactly the interval: not yet
        {1000.5, 700, 300, true, true},  // more than the interval
        {1000, 900, 300, true, false},  {1000, 999, 0, true, true},  // an interval of 0: every tick
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(aprs::toca_baliza(c.ahora, c.ultima, c.intervalo, c.activo), c.toca)
            << c.ahora << ' ' << c.ultima << ' ' << c.intervalo << ' ' << c.activo;
    }
}

TEST(Repetidos, VentanaPorOrigenNumeroYTexto) {
    using std::chrono::seconds;
    aprs::Repetidos f(seconds(600));
    const aprs::Repetidos::Instante t0{seconds(1'700'000'000)};
    const QString a = QStringLiteral("LU9XYZ"), uno = QStringLiteral("1"),
                  hola = QStringLiteral("hola");
    // The call both asks and records: false means the message was new and is now remembered with
    // this time.
    EXPECT_FALSE(f.repetido(a, uno, hola, t0));
    // A repeat does not renew the stored time; otherwise the call at 600 s below would still be
    // refused.
    EXPECT_TRUE(f.repetido(a, uno, hola, t0 + seconds(599)));
    EXPECT_FALSE(f.repetido(a, uno, QStringLiteral("chau"), t0 + seconds(10)));
    EXPECT_FALSE(f.repetido(a, QStringLiteral("2"), hola, t0 + seconds(10)));
    EXPECT_FALSE(f.repetido(QStringLiteral("EA4GKQ"), uno, hola, t0 + seconds(10)));
    // 600 s after the first acceptance it counts again, from its new time.
    EXPECT_FALSE(f.repetido(a, uno, hola, t0 + seconds(600)));
    EXPECT_TRUE(f.repetido(a, uno, hola, t0 + seconds(1199)));
    // The older entries went as time passed; only the renewed one is left.
    EXPECT_EQ(f.size(), 1u);
    // The window excludes its end: 1200 - 600 = 600 s is already new, while 599 s was a repeat.
    EXPECT_FALSE(f.repetido(a, uno, hola, t0 + seconds(1200)));
    EXPECT_FALSE(f.repetido(a, QStringLiteral("3"), hola, t0 + seconds(5000)));
    EXPECT_EQ(f.size(), 1u);
}

// A flood cannot grow the filter: past its capacity the oldest entries go first, and the
// newest still hold.
TEST(Repetidos, UnaAvalanchaNoLoHaceCrecer) {
    using std::chrono::seconds;
    aprs::Repetidos f(seconds(600), 3);
    const aprs::Repetidos::Instante t0{seconds(1'700'000'000)};
    const QString a = QStringLiteral("LU9XYZ"), hola = QStringLiteral("hola");
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(f.repetido(a, QString::number(i), hola, t0));
    EXPECT_EQ(f.size(), 3u);
    EXPECT_TRUE(f.repetido(a, QStringLiteral("4"), hola, t0 + seconds(1)));
    EXPECT_TRUE(f.repetido(a, QStringLiteral("2"), hola, t0 + seconds(1)));
    // This must come last, because accepting 1 again stores it and pushes out another entry.
    EXPECT_FALSE(f.repetido(a, QStringLiteral("1"), hola, t0 + seconds(1)));  // pushed out

    aprs::Repetidos grande(seconds(600));
    for (int i = 0; i < 50'000; ++i) {
        // The times reach only 499 s, inside the window, so nothing expires and capacity alone
        // limits the size.
        ASSERT_FALSE(grande.repetido(a, QString::number(i), hola, t0 + seconds(i / 100)));
    }
    EXPECT_EQ(grande.size(), aprs::Repetidos::CAPACIDAD);
}

// A clock set back keeps the entries from the "future" holding, and those behind them
// still age out once the clock passes them.
TEST(Repetidos, RelojAtrasado) {
    using std::chrono::seconds;
    aprs::Repetidos f(seconds(600));
    const aprs::Repetidos::Instante t0{seconds(1'700'000'000)};
    const QString a = QStringLiteral("LU9XYZ"), hola = QStringLiteral("hola");
    EXPECT_FALSE(f.repetido(a, QStringLiteral("1"), hola, t0 + seconds(3600)));
    EXPECT_FALSE(f.repetido(a, QStringLiteral("2"), hola, t0));
    // The entry is 3590 s ahead of the clock; that negative age counts as inside the window.
    EXPECT_TRUE(f.repetido(a, QStringLiteral("1"), hola, t0 + seconds(10)));
    EXPECT_TRUE(f.repetido(a, QStringLiteral("2"), hola, t0 + seconds(10)));
    // Entry 2 is 610 s old and must expire although entry 1, stored before it, is still ahead of
    // the clock.
    EXPECT_FALSE(f.repetido(a, QStringLiteral("2"), hola, t0 + seconds(610)));
    // Entry 1 is exactly 600 s old and counts as new; entry 2, renewed at 610 s, has expired too,
    // which leaves one.
    EXPECT_FALSE(f.repetido(a, QStringLiteral("1"), hola, t0 + seconds(4200)));
    EXPECT_EQ(f.size(), 1u);
}

}  // namespace
