// The PortAudio unit over real ALSA devices defined by the test configuration.
#include <gtest/gtest.h>
#include <portaudio.h>
#include <sndfile.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <numeric>

#include "audio/alsa_prueba.h"
#include "core/audio/audio.h"

namespace {

using alsa_prueba::leer_raw;

// Gives each test the same start: the base devices defined, the list reloaded and no stream open.
// The reload comes after usar() because the device list changes only through refrescar(). The
// count is checked again at the end, so a test that leaks a stream fails itself instead of
// blocking the reload of the next one.
class Dispositivos : public testing::Test {
protected:
    void SetUp() override {
        alsa_prueba::usar(alsa_prueba::dispositivos_base());
        audio::refrescar();
        ASSERT_EQ(audio::abiertos(), 0);
    }
    void TearDown() override { EXPECT_EQ(audio::abiertos(), 0); }

    // The device string of `nombre` in the current list.
    static QString cadena(const QString& nombre, bool entrada = false) {
        for (const QString& d : audio::listar_dispositivos(entrada)) {
            // Section 1 runs from the first colon to the end, so "3:dravik_uno" gives "dravik_uno"
            // and a name with colons of its own stays whole.
            if (d.section(QLatin1Char(':'), 1) == nombre) return d;
        }
        return {};
    }
};

// Consecutive values make a lost, repeated or shifted sample visible: rampa(320, -100) runs from
// -100 to 219.
std::vector<std::int16_t> rampa(int n, int desde = 1) {
    std::vector<std::int16_t> muestras(static_cast<std::size_t>(n));
    std::iota(muestras.begin(), muestras.end(), static_cast<std::int16_t>(desde));
    return muestras;
}

TEST_F(Dispositivos, ListsEveryTestDeviceAsIndexColonNameBothWays) {
    for (bool entrada : {false, true}) {
        const QStringList lista = audio::listar_dispositivos(entrada);
        for (const QString& nombre : alsa_prueba::dispositivos_base() + QStringList{"default"}) {
            const QString d = cadena(nombre, entrada);
            ASSERT_FALSE(d.isEmpty())
                << nombre.toStdString() << " in " << lista.join(", ").toStdString();
            EXPECT_TRUE(audio::indice(d).has_value());
        }
        // Indices are PortAudio's own, listed in increasing order.
        int anterior = -1;
        // Starting from -1 lets index 0 pass; after that a repeated or smaller index fails.
        for (const QString& d : lista) {
            const int i = *audio::indice(d);
            EXPECT_GT(i, anterior);
            anterior = i;
        }
    }
}

TEST_F(Dispositivos, OutputStreamOnAListedIndexPlaysIntoThatDeviceOnly) {
    // Files left by earlier tests are removed first, because the absence of dravik_uno's file is
    // the proof that nothing was played there.
    QFile::remove(alsa_prueba::salida("dravik_uno"));
    QFile::remove(alsa_prueba::salida("dravik_dos"));
    const auto muestras = rampa(2000);
    {
        audio::Stream stream = audio::abrir_salida(audio::indice(cadena("dravik_dos")));
        EXPECT_EQ(audio::abiertos(), 1);
        stream.escribir(muestras);
        // The stream is closed before the file is read back, so the comparison sees the finished
        // output.
        audio::cerrar(stream);
        EXPECT_FALSE(stream.abierto());
        EXPECT_EQ(audio::abiertos(), 0);
    }
    EXPECT_EQ(leer_raw<std::int16_t>(alsa_prueba::salida("dravik_dos")), muestras);
    EXPECT_FALSE(QFile::exists(alsa_prueba::salida("dravik_uno")));
}

TEST_F(Dispositivos, BeepIsPlayedSampleForSample) {
    {
        audio::Stream stream = audio::abrir_salida(audio::indice(cadena("dravik_uno")));
        stream.escribir(audio::BEEP);
    }  // closed by its destructor
    EXPECT_EQ(audio::abiertos(), 0);
    const auto leidas = leer_raw<std::int16_t>(alsa_prueba::salida("dravik_uno"));
    EXPECT_EQ(leidas, std::vector<std::int16_t>(audio::BEEP.begin(), audio::BEEP.end()));
}

TEST_F(Dispositivos, DefaultOutputIsUsedWithoutAnIndex) {
    {
        audio::Stream stream = audio::abrir_salida(std::nullopt);
        stream.escribir(rampa(320, -100));
    }
    EXPECT_EQ(leer_raw<std::int16_t>(alsa_prueba::salida("default")), rampa(320, -100));
}

TEST_F(Dispositivos, InputStreamReadsWhatTheDeviceCaptures) {
    const auto grabado = rampa(7 * audio::CHUNK, -500);
    // The capture file has to be written before the stream opens, since that is when it is opened
    // for reading.
    alsa_prueba::escribir_raw(alsa_prueba::entrada("dravik_dos"), grabado);
    audio::refrescar();  // the capture file is opened with the stream; no reload needed
    audio::Stream stream = audio::abrir_entrada(audio::indice(cadena("dravik_dos", true)));
    std::vector<std::int16_t> leido;
    for (int i = 0; i < 7; ++i) {
        const auto frame = stream.leer(audio::CHUNK);
        // A short frame stops the test here, before its samples are appended.
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(audio::CHUNK));
        leido.insert(leido.end(), frame.begin(), frame.end());
    }
    audio::cerrar(stream);
    EXPECT_EQ(leido, grabado);
}

// A failed open must not raise the count, or refrescar() would go on waiting for a stream that
// does not exist.
TEST_F(Dispositivos, OpeningAMissingDeviceThrowsAndCountsNothing) {
    EXPECT_THROW(audio::abrir_salida(9999), audio::Error);
    EXPECT_THROW(audio::abrir_entrada(-5), audio::Error);
    EXPECT_EQ(audio::abiertos(), 0);
}

TEST_F(Dispositivos, ClosedStreamRefusesReadsAndWritesAndClosesOnce) {
    audio::Stream stream = audio::abrir_salida(std::nullopt);
    // Moving hands over the open stream: the source reports closed while the count stays at 1.
    audio::Stream movido = std::move(stream);
    EXPECT_FALSE(stream.abierto());
    EXPECT_EQ(audio::abiertos(), 1);
    audio::cerrar(movido);
    // The second close must do nothing. If it lowered the count again, the result would be -1
    // instead of 0.
    audio::cerrar(movido);
    EXPECT_EQ(audio::abiertos(), 0);
    EXPECT_THROW(movido.escribir(audio::BEEP), audio::Error);
    std::vector<std::int16_t> destino(audio::CHUNK);
    EXPECT_THROW(movido.leer(destino), audio::Error);
}

// A saved string holds an old index, which may belong to another device after a change. The test
// therefore expects buscar() to match by name and return the string with the present index.
TEST_F(Dispositivos, SavedDeviceIsFoundAgainUnderItsNewIndex) {
    const QString guardado = cadena("dravik_dos");
    ASSERT_FALSE(guardado.isEmpty());
    // Two other devices come first now, and the saved one moves behind them.
    alsa_prueba::usar({"dravik_tres", "dravik_cuatro", "dravik_dos", "dravik_uno"});
    audio::refrescar();
    const QString ahora = audio::buscar(guardado, false);
    ASSERT_FALSE(ahora.isEmpty());
    EXPECT_NE(audio::indice(ahora), audio::indice(guardado));
    EXPECT_EQ(ahora.section(QLatin1Char(':'), 1), "dravik_dos");
    // The test devices work in both directions under one index, so searching the inputs gives the
    // same string.
    EXPECT_EQ(audio::buscar(guardado, true), audio::buscar(guardado, false));

    // The new index really is that device.
    QFile::remove(alsa_prueba::salida("dravik_dos"));
    {
        audio::Stream stream = audio::abrir_salida(audio::indice(ahora));
        stream.escribir(rampa(160));
    }
    EXPECT_EQ(leer_raw<std::int16_t>(alsa_prueba::salida("dravik_dos")), rampa(160));

    alsa_prueba::usar({"dravik_uno"});
    audio::refrescar();
    // A device that is gone gives an empty string, not some other device at the old index.
    EXPECT_EQ(audio::buscar(guardado, false), "");
}

// With a stream open, refrescar() leaves the list as it was and the stream keeps working. The new
// configuration shows only after the stream has closed at the end of the block and refrescar() is
// called again.
TEST_F(Dispositivos, RefrescarWaitsUntilNoStreamIsOpen) {
    const QStringList antes = audio::listar_dispositivos(false);
    alsa_prueba::usar({"dravik_cuatro"});
    {
        audio::Stream stream = audio::abrir_entrada(std::nullopt);
        audio::refrescar();
        EXPECT_EQ(audio::listar_dispositivos(false), antes);
        stream.leer(audio::CHUNK);  // still usable
    }
    audio::refrescar();
    const QStringList despues = audio::listar_dispositivos(false);
    EXPECT_NE(despues, antes);
    EXPECT_FALSE(audio::buscar("0:dravik_cuatro", false).isEmpty());
    EXPECT_EQ(audio::buscar("0:dravik_uno", false), "");
}

// Captures everything written to the process's stdout and stderr while `accion` runs.
template <class F>
std::string salida_de_consola(F accion) {
    // The redirection is done on file descriptors and not on C++ streams, so it also catches what
    // C libraries print directly.
    QTemporaryDir dir;
    const QByteArray ruta = QFile::encodeName(dir.filePath("consola.txt"));
    // Text still buffered from before would otherwise land in the capture file.
    std::fflush(stdout);
    std::fflush(stderr);
    // These copies keep the real console reachable once dup2() has replaced both descriptors.
    const int copia_out = dup(STDOUT_FILENO);
    const int copia_err = dup(STDERR_FILENO);
    std::FILE* archivo = std::fopen(ruta.constData(), "w");
    dup2(fileno(archivo), STDOUT_FILENO);
    dup2(fileno(archivo), STDERR_FILENO);
    accion();
    // Flushing has to come before the descriptors are restored, or buffered output of the action
    // would go to the console and be missing from the result.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(copia_out, STDOUT_FILENO);
    dup2(copia_err, STDERR_FILENO);
    close(copia_out);
    close(copia_err);
    std::fclose(archivo);
    QFile leido(dir.filePath("consola.txt"));
    leido.open(QIODevice::ReadOnly);
    return leido.readAll().toStdString();
}

TEST_F(Dispositivos, InitialisingWithoutASoundCardPrintsNothing) {
    // The next test's SetUp puts the base devices back, so nothing is restored here.
    alsa_prueba::usar_sistema();
    audio::refrescar();
    QStringList salidas;
    const std::string consola =
        salida_de_consola([&] { salidas = audio::listar_dispositivos(false); });
    EXPECT_EQ(consola, "");
    // PortAudio returns a negative error code when it is not initialised. This rules out that the
    // console stayed silent only because nothing was started.
    EXPECT_GE(Pa_GetDeviceCount(), 0) << "PortAudio was not initialised";
}

// A WAV file we write, in a given sample format.
struct Wav {
    // Also becomes the gtest name of the case, so it has to be unique and made of letters, digits
    // and underscores.
    const char* caso;
    int formato;  // SF_FORMAT_PCM_16, ...
    int canales;
    int rate;
    char en_el_dispositivo;  // 's' 16-bit, 'i' 32-bit, 'f' float: what the device is given
};

// Inherits the device setup and the open stream check, and adds the WAV format as parameter.
class PlayWave : public Dispositivos, public testing::WithParamInterface<Wav> {};

TEST_P(PlayWave, PlaysTheWholeFileOnTheDefaultDeviceInItsOwnFormat) {
    const Wav w = GetParam();
    QTemporaryDir dir;
    const QByteArray ruta = QFile::encodeName(dir.filePath("alarma.wav"));
    // 2500 frames: more than two 1024-frame blocks, and a partial one.
    const int frames = 2500;
    // One entry per sample, with channels interleaved: a stereo file has 5000.
    std::vector<int> datos(static_cast<std::size_t>(frames * w.canales));
    for (std::size_t i = 0; i < datos.size(); ++i) {
        // Values run from -100 to 99 in the top eight bits, so even an 8-bit file stores them
        // without loss. The first is -100, which is -0.78125 of full scale, and the second is 119
        // - 100 = 19.
        datos[i] = (static_cast<int>((i * 7919) % 200) - 100) << 24;  // exact in every format
    }
    SF_INFO info{};
    info.samplerate = w.rate;
    info.channels = w.canales;
    info.format = SF_FORMAT_WAV | w.formato;
    SNDFILE* archivo = sf_open(ruta.constData(), SFM_WRITE, &info);
    ASSERT_NE(archivo, nullptr) << sf_strerror(nullptr);
    sf_count_t escritas = 0;
    // Floats are written as fractions of full scale. For the integer formats libsndfile scales
    // from 32 bits to the file's own width.
    if (w.formato == SF_FORMAT_FLOAT) {
        std::vector<float> flotantes;
        for (int v : datos) flotantes.push_back(static_cast<float>(v / 2147483648.0));
        escritas = sf_write_float(archivo, flotantes.data(), static_cast<sf_count_t>(datos.size()));
    } else {
        escritas = sf_write_int(archivo, datos.data(), static_cast<sf_count_t>(datos.size()));
    }
    ASSERT_EQ(escritas, static_cast<sf_count_t>(datos.size()));
    // Closing completes the file and its header, so it has to happen before play_wave() opens it.
    sf_close(archivo);

    QFile::remove(alsa_prueba::salida("default"));
    audio::play_wave(dir.filePath("alarma.wav"));
    // By the time play_wave() returns its stream must be closed, and only then is the device's
    // output read.
    EXPECT_EQ(audio::abiertos(), 0);

    const QString tocado = alsa_prueba::salida("default");
    std::vector<double> esperado;  // as fractions of full scale
    for (int v : datos) esperado.push_back(v / 2147483648.0);
    std::vector<double> leido;
    // The raw file has no header, so the row says how to read it. Dividing by full scale makes
    // widths comparable: the first sample reaches a 16-bit device as -25600, and -25600 / 32768 is
    // again -0.78125.
    switch (w.en_el_dispositivo) {
        case 'i':
            for (auto v : leer_raw<std::int32_t>(tocado)) leido.push_back(v / 2147483648.0);
            break;
        case 'f':
            for (auto v : leer_raw<float>(tocado)) leido.push_back(v);
            break;
        default:
            for (auto v : leer_raw<std::int16_t>(tocado)) leido.push_back(v / 32768.0);
    }
    // Exact comparison of doubles works because the values are multiples of 1/128, which float and
    // double hold exactly.
    EXPECT_EQ(leido, esperado);
}

// An 8-bit file is expected on the device as 16-bit samples and a 24-bit one as 32-bit; the others
// keep their width.
INSTANTIATE_TEST_SUITE_P(Formatos, PlayWave,
                         testing::Values(Wav{"pcm16_mono_8000", SF_FORMAT_PCM_16, 1, 8000, 's'},
                                         Wav{"pcm16_stereo_44100", SF_FORMAT_PCM_16, 2, 44100, 's'},
                                         Wav{"pcm8_mono_11025", SF_FORMAT_PCM_U8, 1, 11025, 's'},
                                         Wav{"pcm24_mono_8000", SF_FORMAT_PCM_24, 1, 8000, 'i'},
                                         Wav{"pcm32_stereo_16000", SF_FORMAT_PCM_32, 2, 16000, 'i'},
                                         Wav{"float_mono_22050", SF_FORMAT_FLOAT, 1, 22050, 'f'}),
                         [](const auto& info) { return std::string(info.param.caso); });

// The failure must come as audio::Error and leave no stream counted as open.
TEST_F(Dispositivos, PlayWaveOfAFileThatIsNotThereThrows) {
    EXPECT_THROW(audio::play_wave("/nonexistent/alarma.wav"), audio::Error);
    EXPECT_EQ(audio::abiertos(), 0);
}

}  // namespace
