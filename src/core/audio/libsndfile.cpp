#include "core/audio/libsndfile.h"

#include "core/biblioteca.h"

namespace audio {

LibSndfile abrir_libsndfile(const QString& nombre, int version) {
    Biblioteca biblioteca(nombre, version);
    LibSndfile api;
    biblioteca.tomar(api.open, "sf_open");
    biblioteca.tomar(api.open_virtual, "sf_open_virtual");
    biblioteca.tomar(api.close, "sf_close");
    biblioteca.tomar(api.readf_short, "sf_readf_short");
    biblioteca.tomar(api.readf_int, "sf_readf_int");
    biblioteca.tomar(api.readf_float, "sf_readf_float");
    biblioteca.tomar(api.write_short, "sf_write_short");
    biblioteca.tomar(api.strerror, "sf_strerror");
    api.error = biblioteca.error();
    return api;
}

const LibSndfile& libsndfile() {
    // A static's initialization runs once; other threads wait for it.
    static const LibSndfile api = abrir_libsndfile(QStringLiteral("sndfile"), 1);
    return api;
}

}  // namespace audio
