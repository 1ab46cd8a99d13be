#pragma once
// Each test suite's own loopback addresses. Suites that ctest runs at once never bind the
// same address, whatever ports they take (several use the fixed ports of the protocols).
// A suite binds only inside the blocks named here for its folder; a new suite, or one that
// needs more, takes a free block here. tests/direcciones checks the sources against it.
#include <QString>
#include <string_view>

namespace prueba {

struct Bloque {
    std::string_view carpeta;  // the suite's folder under tests/
    std::string_view red;      // "127.A.B" (hosts .1 to .254), or "127.A" for a whole /16
};

inline constexpr Bloque BLOQUES[] = {
    {"dravik", "127.0.1"},
    {"dravik", "127.12.2"},
    {"dravik", "127.15.1"},
    {"net", "127.0.2"},
    {"net", "127.14.2"},
    {"logbook", "127.0.3"},
    {"aprs", "127.0.4"},
    {"aprs", "127.13.1"},
    {"updater", "127.0.5"},
    {"updater", "127.14.3"},
    {"ui/tabs/settings", "127.0.43"},
    {"e2e", "127.0.82"},
    {"sim", "127.0.83"},
    {"ui/tabs/logbook", "127.0.91"},
    {"ui/ventana", "127.4"},
    {"app", "127.11.0"},
    {"ui/tabs/aprs", "127.13.2"},
    {"servicios", "127.14.1"},
    {"relay", "127.16.2"},
    {"relay", "127.16.3"},
    {"relay", "127.16.4"},
    {"a11y", "127.18.1"},
    {"package", "127.19.0"},
    // Taken by tests written this stop in their authors' trial blocks.
    {"aprs", "127.22.4"},
    {"hilos", "127.22.9"},
    {"playout_pulse", "127.25.10"},
    {"playout_pipewire", "127.28.10"},
};

// The first block of a suite's folder.
constexpr std::string_view red_de(std::string_view carpeta) {
    for (const Bloque& b : BLOQUES)
        if (b.carpeta == carpeta) return b.red;
    return {};
}

// Host `n` (1 to 254) of a block of 127.A.B.
inline QString en(std::string_view red, int n) {
    return QString::fromLatin1(red.data(), qsizetype(red.size())) + u'.' + QString::number(n);
}

namespace detalle {
constexpr bool dentro(std::string_view red, std::string_view de) {
    return red == de ||
           (red.size() > de.size() && red.substr(0, de.size()) == de && red[de.size()] == '.');
}
constexpr bool disjuntos() {
    for (const Bloque& a : BLOQUES)
        for (const Bloque& b : BLOQUES)
            if (&a != &b && dentro(a.red, b.red)) return false;
    return true;
}
}  // namespace detalle
static_assert(detalle::disjuntos(), "two entries of the table share addresses");

}  // namespace prueba
