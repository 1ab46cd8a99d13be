#pragma once
// libsndfile, opened when a sound is first played or a recording saved (see
// core/biblioteca.h): with the FLAC, Vorbis, Opus and MPEG codecs it pulls in, about 2 ms
// of every start.
#include <sndfile.h>

#include "core/biblioteca.h"

namespace audio {

struct LibSndfile : FuncionesDiferidas {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_open_virtual) open_virtual = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_readf_short) readf_short = nullptr;
    decltype(&sf_readf_int) readf_int = nullptr;
    decltype(&sf_readf_float) readf_float = nullptr;
    decltype(&sf_write_short) write_short = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
};

// Opens the library `nombre` of major version `version` ("sndfile", 1) and finds the
// functions above.
LibSndfile abrir_libsndfile(const QString& nombre, int version);

// The program's libsndfile, opened once, by the first thread that asks.
const LibSndfile& libsndfile();

}  // namespace audio
