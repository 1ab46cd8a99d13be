#pragma once
// The program's own web site, named by the update and publication texts.

namespace lang {

inline constexpr const char* SITIO_DOMINIO = "dravik.vazadev.net";
inline constexpr const char* SITIO_URL = "https://dravik.vazadev.net";

}  // namespace lang
