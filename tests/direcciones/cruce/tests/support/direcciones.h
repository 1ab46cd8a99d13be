/* Pairs names with loopback prefixes; "ui" has the shortest, which begins the others. */
inline constexpr Bloque BLOQUES[] = {
    {"aprs", "127.0.4"},
    {"ui", "127.0"},
    {"net", "127.0.2"},
};
