// The recorder, its WAV files read back by an independent reader (sox).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/audio/recorder.h"

namespace {

using Frame = std::vector<std::int16_t>;

// Runs a shell command and collects its standard output until the end. If the pipe can't be opened
// the result is empty, which the callers' comparisons then report.
std::string correr(const QString& orden) {
    std::string salida;
    std::FILE* tubo = popen(orden.toLocal8Bit().constData(), "r");
    if (tubo == nullptr) return salida;
    char bloque[4096];
    // The length goes with each block because the output may be raw samples, where zero bytes are
    // data and not the end of a string.
    for (std::size_t n; (n = std::fread(bloque, 1, sizeof bloque, tubo)) > 0;)
        salida.append(bloque, n);
    pclose(tubo);
    return salida;
}

QString comillas(const QString& path) {
    // The quotes keep the shell from splitting the path at a space or expanding characters such as
    // $ in it.
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// The samples of a WAV file as sox decodes them.
Frame muestras_sox(const QString& path) {
    // Headerless signed 16-bit little-endian samples on standard output, so each pair of bytes can
    // be copied straight into an int16_t on a little-endian machine.
    const std::string crudo = correr("sox " + comillas(path) + " -t raw -e signed -b 16 -L -");
    Frame muestras(crudo.size() / 2);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!muestras.empty()) std::memcpy(muestras.data(), crudo.data(), muestras.size() * 2);
    return muestras;
}

QString soxi(const char* opcion, const QString& path) {
    return QString::fromStdString(correr(QStringLiteral("soxi %1 %2").arg(opcion, comillas(path))))
        .trimmed();
}

// The constant value of each 160-sample frame; fails on a frame that is not constant.
std::vector<int> valores_de_frames(const Frame& muestras) {
    EXPECT_EQ(muestras.size() % 160, 0u) << "a frame was split";
    std::vector<int> valores;
    // The bound leaves out an incomplete last frame, so the inner loop can't read past the end
    // after the size check above has failed.
    for (std::size_t i = 0; i + 160 <= muestras.size(); i += 160) {
        for (std::size_t j = 1; j < 160; ++j) EXPECT_EQ(muestras[i + j], muestras[i]);
        valores.push_back(muestras[i]);
    }
    return valores;
}

class RecorderTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own for sox.
        if (QStandardPaths::findExecutable("sox").isEmpty()) GTEST_SKIP() << "sox is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    // Each test gets its own directory, removed with its files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(RecorderTest, ReceivedAndSentFramesMakeAStandardWavFile) {
    Recorder rec;
    rec.add(Frame(160, 99));  // not recording yet
    rec.activo = true;
    // Received frames are positive and sent ones negative, so the sign still tells the thread
    // after the recorder has mixed them. How the two interleave is left open; only the order
    // within each thread is checked.
    std::thread recibidos([&] {
        for (int k = 1; k <= 100; ++k) rec.add(Frame(160, static_cast<std::int16_t>(k)));
    });
    std::thread enviados([&] {
        for (int k = 1; k <= 50; ++k) rec.add(Frame(160, static_cast<std::int16_t>(-k)));
    });
    recibidos.join();
    enviados.join();
    rec.activo = false;
    // Dropped like the first frame of 99s: either of them would add 160 samples and a value 99 to
    // the positive list.
    rec.add(Frame(160, 99));

    const QString path = dir.filePath("qso.wav");
    ASSERT_TRUE(rec.guardar(path));
    EXPECT_EQ(rec.muestras(), 0u);
    EXPECT_FALSE(rec.activo);

    // 150 frames of 160 samples are 24000 samples, or 48000 bytes after a 44-byte header.
    EXPECT_EQ(soxi("-s", path), "24000");
    EXPECT_EQ(soxi("-r", path), "8000");
    EXPECT_EQ(soxi("-c", path), "1");
    EXPECT_EQ(soxi("-b", path), "16");
    EXPECT_EQ(soxi("-t", path), "wav");
    EXPECT_EQ(QFileInfo(path).size(), 44 + 48000);

    std::vector<int> positivos;
    std::vector<int> negativos;
    for (int v : valores_de_frames(muestras_sox(path)))
        (v > 0 ? positivos : negativos).push_back(v);
    std::vector<int> esperados_rx(100);
    std::vector<int> esperados_tx(50);
    for (int k = 0; k < 100; ++k) esperados_rx[k] = k + 1;
    for (int k = 0; k < 50; ++k) esperados_tx[k] = -(k + 1);
    EXPECT_EQ(positivos, esperados_rx);  // each thread's frames in the order they came
    EXPECT_EQ(negativos, esperados_tx);
}

TEST_F(RecorderTest, SavingWhileRecordingKeepsEveryFrameExactlyOnce) {
    constexpr int FRAMES = 3000;
    Recorder rec;
    rec.activo = true;
    std::atomic<bool> listo{false};
    std::thread grabando([&] {
        for (int k = 1; k <= FRAMES; ++k) rec.add(Frame(160, static_cast<std::int16_t>(k)));
        listo = true;
    });
    QStringList archivos;
    // Each save takes what has been recorded so far while the other thread goes on adding; a pass
    // that finds nothing new gives an empty file, which adds no values below.
    while (!listo.load()) {
        archivos << dir.filePath(QStringLiteral("parte%1.wav").arg(archivos.size()));
        if (!rec.guardar(archivos.back())) {
            // Not an ASSERT: that would return while the thread is still joinable, and its
            // destructor would end the whole program.
            ADD_FAILURE() << "not saved";
            break;
        }
    }
    grabando.join();
    // Collects the frames added after the last save in the loop; with the thread joined, no more
    // can come.
    archivos << dir.filePath(QStringLiteral("parte%1.wav").arg(archivos.size()));
    ASSERT_TRUE(rec.guardar(archivos.back()));

    std::vector<int> todos;
    for (const QString& a : archivos) {
        const auto valores = valores_de_frames(muestras_sox(a));
        todos.insert(todos.end(), valores.begin(), valores.end());
    }
    ASSERT_EQ(todos.size(), static_cast<std::size_t>(FRAMES));
    // Comparing in file order shows a lost, repeated or misplaced frame at the first k where the
    // values part.
    for (int k = 0; k < FRAMES; ++k) ASSERT_EQ(todos[k], k + 1);
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenKeepsTheRecording) {
    Recorder rec;
    rec.activo = true;
    rec.add(Frame(160, 7));
    // The directory "missing" doesn't exist, so the file can't be created.
    EXPECT_FALSE(rec.guardar(dir.filePath("missing/qso.wav")));
    EXPECT_EQ(rec.muestras(), 160u);
    rec.add(Frame(160, 8));  // recorded after the failure: comes after the kept ones

    const QString path = dir.filePath("qso.wav");
    ASSERT_TRUE(rec.guardar(path));
    EXPECT_EQ(valores_de_frames(muestras_sox(path)), (std::vector<int>{7, 8}));
}

TEST_F(RecorderTest, AnExistingFileIsReplacedWhole) {
    const QString path = dir.filePath("qso.wav");
    {
        QFile viejo(path);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        // Much longer than the 364 bytes of the new file, so any old content left at the end would
        // show in the size.
        viejo.write(QByteArray(100000, 'x'));
    }
    Recorder rec;
    rec.activo = true;
    rec.add(Frame(160, -3));
    ASSERT_TRUE(rec.guardar(path));
    EXPECT_EQ(valores_de_frames(muestras_sox(path)), std::vector<int>{-3});
    EXPECT_EQ(QFileInfo(path).size(), 44 + 320);
    // The directory holds just the saved file, so a save leaves no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"qso.wav"});

    // Nothing recorded: a valid empty file.
    ASSERT_TRUE(rec.guardar(path));
    EXPECT_EQ(soxi("-s", path), "0");
}

}  // namespace
