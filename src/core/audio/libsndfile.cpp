/*
 * Binds the libsndfile functions by symbol name into one table shared by the process; callers
 * check abierta() before using a pointer, since a failed load leaves them null.
 */
#include "core/audio/libsndfile.h"

#include "core/biblioteca.h"

namespace audio {

LibSndfile abrir_libsndfile(const QString& nombre, int version) {
    return abrir_funciones<LibSndfile>(nombre, version, [](Biblioteca& b, LibSndfile& api) {
        b.tomar(api.open, "sf_open");
        b.tomar(api.open_virtual, "sf_open_virtual");
        b.tomar(api.close, "sf_close");
        b.tomar(api.readf_short, "sf_readf_short");
        b.tomar(api.readf_int, "sf_readf_int");
        b.tomar(api.readf_float, "sf_readf_float");
        b.tomar(api.write_short, "sf_write_short");
        b.tomar(api.strerror, "sf_strerror");
    });
}

// The outcome of the first call stands for the whole run, failure included.
const LibSndfile& libsndfile() {
    // A static's initialization runs once; other threads wait for it.
    static const LibSndfile api = abrir_libsndfile(QStringLiteral("sndfile"), 1);
    return api;
}

}  // namespace audio
