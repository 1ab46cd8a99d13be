/*
 * Builds the table of libzip functions, each looked up by its symbol name; callers share the one
 * table behind libzip(), while abrir_libzip makes a new one per call.
 */
#include "core/updater/libzip.h"

#include "core/biblioteca.h"

namespace updater {

LibZip abrir_libzip(const QString& nombre, int version) {
    return abrir_funciones<LibZip>(nombre, version, [](Biblioteca& b, LibZip& api) {
        // The compiler cannot match a name with its field's type, so each pair must agree.
        b.tomar(api.open, "zip_open");
        b.tomar(api.discard, "zip_discard");
        b.tomar(api.get_num_entries, "zip_get_num_entries");
        b.tomar(api.stat_index, "zip_stat_index");
        b.tomar(api.file_get_external_attributes, "zip_file_get_external_attributes");
        b.tomar(api.fopen_index, "zip_fopen_index");
        b.tomar(api.fread, "zip_fread");
        b.tomar(api.fclose, "zip_fclose");
    });
}

const LibZip& libzip() {
    // A static's initialization runs once; other threads wait for it.
    static const LibZip api = abrir_libzip(QStringLiteral("zip"), 4);
    return api;
}

}  // namespace updater
