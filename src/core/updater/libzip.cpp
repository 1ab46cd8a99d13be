#include "core/updater/libzip.h"

#include "core/biblioteca.h"

namespace updater {

LibZip abrir_libzip(const QString& nombre, int version) {
    Biblioteca biblioteca(nombre, version);
    LibZip api;
    biblioteca.tomar(api.open, "zip_open");
    biblioteca.tomar(api.discard, "zip_discard");
    biblioteca.tomar(api.get_num_entries, "zip_get_num_entries");
    biblioteca.tomar(api.stat_index, "zip_stat_index");
    biblioteca.tomar(api.file_get_external_attributes, "zip_file_get_external_attributes");
    biblioteca.tomar(api.fopen_index, "zip_fopen_index");
    biblioteca.tomar(api.fread, "zip_fread");
    biblioteca.tomar(api.fclose, "zip_fclose");
    api.error = biblioteca.error();
    return api;
}

const LibZip& libzip() {
    // A static's initialization runs once; other threads wait for it.
    static const LibZip api = abrir_libzip(QStringLiteral("zip"), 4);
    return api;
}

}  // namespace updater
