/*
 * Turns a phrase into 8000 Hz frames of 160 samples. Speech goes through a temporary WAV, is read
 * back as mono floats and resampled; a failure at any step leaves an empty result, which selects
 * the melody instead. Nothing is kept between calls, so each one runs the synthesizer again and
 * blocks until it ends.
 */
#include "voz.h"

#include <sndfile.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Keeps the first channel only. On failure `hz` is left untouched, so the caller must preset it.
std::vector<float> leer_wav(const QString& ruta, int* hz) {
    SF_INFO info{};
    SNDFILE* f = sf_open(ruta.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> intercaladas(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t leidas = sf_readf_float(f, intercaladas.data(), info.frames);
    sf_close(f);
    // Sized by what was really read, which may be less than the header announces.
    std::vector<float> mono(std::size_t(std::max<sf_count_t>(leidas, 0)));
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = intercaladas[i * info.channels];
    *hz = info.samplerate;
    return mono;
}

// Seed 0 plays 440, 605, 495, 660, 550 and 440 Hz; seeds equal modulo 7 sound the same.
std::vector<master_prueba::Frame> melodia(int semilla) {
    std::vector<master_prueba::Frame> frames;
    const double base = 440.0 + 60.0 * (semilla % 7);
    for (int nota = 0; nota < 6; ++nota) {
        auto tono = master_prueba::frames_de_tono(base * (1.0 + 0.125 * ((nota * 3) % 5)),
                                                  std::chrono::milliseconds(400), 0.3);
        frames.insert(frames.end(), tono.begin(), tono.end());
    }
    return frames;
}

}  // namespace

std::vector<master_prueba::Frame> a_frames(const std::vector<float>& muestras, int hz) {
    std::vector<master_prueba::Frame> frames;
    if (hz <= 0 || muestras.empty()) return frames;
    const double paso = double(hz) / 8000.0;
    const auto total = std::size_t(double(muestras.size()) / paso);
    // Rounds up; the tail of the last frame stays silent.
    frames.resize((total + 159) / 160, master_prueba::Frame{});
    for (std::size_t i = 0; i < total; ++i) {
        const double x = double(i) * paso;
        const auto j = std::size_t(x);
        const double t = x - double(j);
        // The last sample has no successor, so it is repeated.
        const float b = j + 1 < muestras.size() ? muestras[j + 1] : muestras[j];
        const double v = std::clamp((1 - t) * muestras[j] + t * b, -1.0, 1.0);
        // Full scale becomes 26214, leaving headroom.
        frames[i / 160][i % 160] = std::int16_t(std::lround(v * 32767.0 * 0.8));
    }
    return frames;
}

std::vector<master_prueba::Frame> frames_de_voz(const QString& texto, const QString& voz,
                                                int semilla) {
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    QTemporaryDir dir;
    if (!espeak.isEmpty() && dir.isValid()) {
        const QString wav = dir.filePath(QStringLiteral("over.wav"));
        QProcess p;
        p.start(espeak, {QStringLiteral("-v"), voz, QStringLiteral("-s"), QStringLiteral("150"),
                         QStringLiteral("-w"), wav, texto});
        // After 20 seconds the melody takes over.
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit &&
            p.exitCode() == 0) {
            // Read before the rate is used: arguments are evaluated in no set order.
            int hz = 0;
            const auto muestras = leer_wav(wav, &hz);
            auto frames = a_frames(muestras, hz);
            if (!frames.empty()) return frames;
        }
    }
    return melodia(semilla);
}

}  // namespace sim
