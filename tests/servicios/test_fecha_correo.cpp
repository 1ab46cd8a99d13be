#include "core/servicios/fecha_correo.h"

#include <gtest/gtest.h>

namespace {

using servicios::fecha_correo;

struct Caso {
    const char* texto;
    const char* utc;  // ISO 8601 in UTC, or nullptr when the text must not read
    int desfase;      // seconds east of UTC the date was written with
};

// The instant in UTC, and the offset kept for showing the time as written.
void comprobar(const Caso& c) {
    SCOPED_TRACE(c.texto);
    const std::optional<QDateTime> t = fecha_correo(QString::fromLatin1(c.texto));
    if (!c.utc) {
        EXPECT_FALSE(t) << t->toString(Qt::ISODate).toStdString();
        return;
    }
    ASSERT_TRUE(t);
    EXPECT_EQ(t->toUTC().toString(Qt::ISODate), QString::fromLatin1(c.utc));
    EXPECT_EQ(t->offsetFromUtc(), c.desfase);
}

TEST(FechaCorreo, ZonesAsWritten) {
    const Caso casos[] = {
        {"Mon, 01 Jan 2024 10:00:00 +0000", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 GMT", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 UT", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 gmt", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 -0000", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 14:30:00 +0300", "2024-01-01T11:30:00Z", 3 * 3600},
        {"Mon, 01 Jan 2024 07:00:00 -0330", "2024-01-01T10:30:00Z", -(3 * 3600 + 1800)},
        {"Mon, 01 Jan 2024 05:00:00 EST", "2024-01-01T10:00:00Z", -5 * 3600},
        {"Mon, 01 Jan 2024 06:00:00 EDT", "2024-01-01T10:00:00Z", -4 * 3600},
        {"Mon, 01 Jan 2024 04:00:00 CST", "2024-01-01T10:00:00Z", -6 * 3600},
        {"Mon, 01 Jan 2024 04:00:00 MDT", "2024-01-01T10:00:00Z", -6 * 3600},
        {"Mon, 01 Jan 2024 02:00:00 pst", "2024-01-01T10:00:00Z", -8 * 3600},
        {"Mon, 01 Jan 2024 03:00:00 PDT", "2024-01-01T10:00:00Z", -7 * 3600},
        // Military letters and names of unknown meaning say nothing about the zone.
        {"Mon, 01 Jan 2024 10:00:00 Z", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 a", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 CEST", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 UTC", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 +9959", "2023-12-28T06:01:00Z", 99 * 3600 + 59 * 60},
        {"Mon, 01 Jan 2024 10:00:00 J", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:00 +0060", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:00 + 0100", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:00 +100", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:00 GMT+0100", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:00 +0000 GMT", nullptr, 0},
    };
    for (const Caso& c : casos) comprobar(c);
}

TEST(FechaCorreo, DateAndTimeForms) {
    const Caso casos[] = {
        // The weekday may be wrong or missing; it has to be a weekday when present.
        {"Tue, 01 Jan 2024 10:00:00 +0000", "2024-01-01T10:00:00Z", 0},
        {"01 Jan 2024 10:00:00 +0000", "2024-01-01T10:00:00Z", 0},
        {"Xyz, 01 Jan 2024 10:00:00 +0000", nullptr, 0},
        {"Mon 01 Jan 2024 10:00:00 +0000", nullptr, 0},
        {"Monday, 01 Jan 2024 10:00:00 +0000", nullptr, 0},
        // Case, one-digit days, no seconds, a leap second, obsolete years.
        {"mon, 1 JAN 2024 10:00 +0000", "2024-01-01T10:00:00Z", 0},
        {"Sat, 31 Dec 2016 23:59:60 +0000", "2016-12-31T23:59:59Z", 0},
        {"Mon, 01 Jan 24 10:00:00 +0000", "2024-01-01T10:00:00Z", 0},
        {"Fri, 01 Jan 99 10:00:00 +0000", "1999-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 124 10:00:00 +0000", "2024-01-01T10:00:00Z", 0},
        // Folding white space and comments anywhere between the parts.
        {"  Mon,\r\n 01 Jan\t2024 10:00:00 +0000  ", "2024-01-01T10:00:00Z", 0},
        {"Mon , 01 Jan 2024 10 : 00 : 00 +0000", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 +0000 (Coordinated (Universal) Time)", "2024-01-01T10:00:00Z",
         0},
        {"(login) Mon,(day)01(d)Jan 2024 10:00:00 GMT", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 +0000 (a \\) quoted)", "2024-01-01T10:00:00Z", 0},
        {"Mon, 01 Jan 2024 10:00:00 +0000 (unclosed", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:00 +0000 )", nullptr, 0},
        // Days that the month does not have, times out of range, broken pieces.
        {"Thu, 29 Feb 2024 10:00:00 +0000", "2024-02-29T10:00:00Z", 0},
        {"Fri, 29 Feb 2023 10:00:00 +0000", nullptr, 0},
        {"Mon, 31 Apr 2024 10:00:00 +0000", nullptr, 0},
        {"Mon, 00 Jan 2024 10:00:00 +0000", nullptr, 0},
        {"Mon, 01 Jan 2024 24:00:00 +0000", nullptr, 0},
        {"Mon, 01 Jan 2024 10:60:00 +0000", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:61 +0000", nullptr, 0},
        {"Mon, 01 Jan 2024 1:00:00 +0000", nullptr, 0},
        {"Mon, 01 Jan 1899 10:00:00 +0000", nullptr, 0},
        // Found by fuzzing: a year too far for the clock to hold an instant with its offset.
        {"1 Feb 888888820 07:15 -4001", nullptr, 0},
        {"Fri, 31 Dec 9999 10:00:00 +0000", "9999-12-31T10:00:00Z", 0},
        {"Mon, 01 Foo 2024 10:00:00 +0000", nullptr, 0},
        {"Mon, 01 Jan 2024", nullptr, 0},
        {"2024-01-01T10:00:00Z", nullptr, 0},
        {"Mon, 01 Jan 2024 10:00:00 +0000 \xe9", nullptr, 0},
        {"", nullptr, 0},
        {"yesterday", nullptr, 0},
    };
    for (const Caso& c : casos) comprobar(c);
}

}  // namespace
