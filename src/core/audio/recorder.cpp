/*
 * Collects samples in memory under a mutex and writes them out as a WAV through libsndfile, whose
 * virtual I/O callbacks work on a QSaveFile. The mutex covers only the vector, never the file
 * work, so add can go on while guardar writes.
 */
#include "core/audio/recorder.h"

#include <sndfile.h>

#include <QSaveFile>

#include "core/audio/audio.h"
#include "core/audio/libsndfile.h"

namespace {

// libsndfile writing through the QSaveFile, which replaces the target atomically.
sf_count_t longitud(void* usuario) {
    return static_cast<QSaveFile*>(usuario)->size();
}

// libsndfile expects the new absolute position back, or -1 on failure. With SEEK_SET the offset is
// used as it is.
sf_count_t mover(sf_count_t desplazamiento, int desde, void* usuario) {
    auto* archivo = static_cast<QSaveFile*>(usuario);
    qint64 destino = desplazamiento;
    if (desde == SEEK_CUR) destino += archivo->pos();
    if (desde == SEEK_END) destino += archivo->size();
    return archivo->seek(destino) ? destino : -1;
}

sf_count_t leer(void* datos, sf_count_t cuantos, void* usuario) {
    return static_cast<QSaveFile*>(usuario)->read(static_cast<char*>(datos), cuantos);
}

sf_count_t escribir(const void* datos, sf_count_t cuantos, void* usuario) {
    return static_cast<QSaveFile*>(usuario)->write(static_cast<const char*>(datos), cuantos);
}

sf_count_t posicion(void* usuario) {
    return static_cast<QSaveFile*>(usuario)->pos();
}

bool escribir_wav(const QString& path, const std::vector<std::int16_t>& muestras) {
    const audio::LibSndfile& sf = audio::libsndfile();
    if (!sf.abierta()) return false;
    QSaveFile archivo(path);
    if (!archivo.open(QIODevice::WriteOnly)) return false;
    SF_VIRTUAL_IO io{longitud, mover, leer, escribir, posicion};
    SF_INFO info{};
    info.samplerate = audio::RATE;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* wav = sf.open_virtual(&io, SFM_WRITE, &info, &archivo);
    // Any return before commit() drops the temporary file and leaves an existing target as it was.
    if (wav == nullptr) return false;
    const auto cuantas = static_cast<sf_count_t>(muestras.size());
    const bool escrito = sf.write_short(wav, muestras.data(), cuantas) == cuantas;
    // Closing comes before commit() because libsndfile completes the WAV header then. It also runs
    // after a short write, to release the handle.
    const bool cerrado = sf.close(wav) == 0;
    return escrito && cerrado && archivo.commit();
}

}  // namespace

void Recorder::add(std::span<const std::int16_t> pcm) {
    // Tested before the lock, so frames cost no locking while recording is off.
    if (!activo.load()) return;
    std::lock_guard lock(mutex_);
    muestras_.insert(muestras_.end(), pcm.begin(), pcm.end());
}

bool Recorder::guardar(const QString& path) {
    std::vector<std::int16_t> tomadas;
    {
        // Swapping takes constant time, so the threads calling add are not held up by the disk.
        std::lock_guard lock(mutex_);
        tomadas.swap(muestras_);
    }
    if (escribir_wav(path, tomadas)) return true;
    // Not written: the samples go back in front of whatever was recorded meanwhile.
    std::lock_guard lock(mutex_);
    tomadas.insert(tomadas.end(), muestras_.begin(), muestras_.end());
    muestras_.swap(tomadas);
    return false;
}

std::size_t Recorder::muestras() const {
    std::lock_guard lock(mutex_);
    return muestras_.size();
}
