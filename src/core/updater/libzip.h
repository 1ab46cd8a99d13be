#pragma once
// libzip, opened when an update is first unpacked (see core/biblioteca.h): with the OpenSSL
// library it pulls in and sets up, about 2 ms of every start.
#include <zip.h>

#include "core/biblioteca.h"

namespace updater {

struct LibZip : FuncionesDiferidas {
    decltype(&zip_open) open = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_get_num_entries) get_num_entries = nullptr;
    decltype(&zip_stat_index) stat_index = nullptr;
    decltype(&zip_file_get_external_attributes) file_get_external_attributes = nullptr;
    decltype(&zip_fopen_index) fopen_index = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
};

// Opens the library `nombre` of major version `version` ("zip", 4) and finds the
// functions above.
LibZip abrir_libzip(const QString& nombre, int version);

// The program's libzip, opened once, by the first thread that asks.
const LibZip& libzip();

}  // namespace updater
