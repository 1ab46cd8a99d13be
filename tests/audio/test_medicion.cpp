// The level measurement shared by the receive, sending and interface threads.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "core/audio/medicion.h"

namespace {

using Frame = std::vector<std::int16_t>;

TEST(Medicion, ReadingGivesTheLargestRmsAndPeakSinceTheLastOne) {
    Medicion m;
    EXPECT_EQ(m.leer(), std::make_pair(0, 0));
    Frame spike(160, 0);
    spike[3] = -20000;          // rms 1581, peak 20000
    m.medir(Frame(160, 3000));  // rms 3000, peak 3000
    m.medir(spike);
    m.medir(Frame{100, -100, 100});  // rms 100, peak 100
    EXPECT_EQ(m.leer(), std::make_pair(3000, 20000));
    EXPECT_EQ(m.leer(), std::make_pair(0, 0));
    m.medir(Frame(160, -32768));
    EXPECT_EQ(m.leer(), std::make_pair(32768, 32768));
}

// Four threads measure constant frames (RMS equal to peak), each value once, while a
// reader reads and resets. A torn update or reset would show as a reading whose RMS and
// peak differ, a lost reset as a value read twice, a lost frame as a missing maximum.
TEST(Medicion, ConcurrentMeasuringAndReadingLoseNothing) {
    constexpr int ESCRITORES = 4;
    constexpr int FRAMES = 4000;
    Medicion m;
    std::atomic<int> terminados{0};
    std::vector<std::pair<int, int>> lecturas;
    std::thread lector([&] {
        while (terminados.load() < ESCRITORES) {
            const auto par = m.leer();
            if (par.first != 0 || par.second != 0) lecturas.push_back(par);
        }
    });
    std::vector<std::thread> escritores;
    for (int w = 0; w < ESCRITORES; ++w) {
        escritores.emplace_back([&, w] {
            Frame frame(160);
            for (int j = 0; j < FRAMES; ++j) {
                std::fill(frame.begin(), frame.end(),
                          static_cast<std::int16_t>(1 + j * ESCRITORES + w));
                m.medir(frame);
            }
            terminados.fetch_add(1);
        });
    }
    for (auto& t : escritores) t.join();
    lector.join();
    const auto ultimo = m.leer();
    if (ultimo.first != 0) lecturas.push_back(ultimo);

    ASSERT_FALSE(lecturas.empty());
    std::set<int> vistos;
    int mayor = 0;
    for (const auto& [rms, pico] : lecturas) {
        EXPECT_EQ(rms, pico);
        EXPECT_TRUE(vistos.insert(rms).second) << "value " << rms << " read twice";
        EXPECT_GE(rms, 1);
        EXPECT_LE(rms, ESCRITORES * FRAMES);
        mayor = std::max(mayor, rms);
    }
    EXPECT_EQ(mayor, ESCRITORES * FRAMES);
}

}  // namespace
