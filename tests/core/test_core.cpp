/*
 * Checks where resource files are looked up, by default and with the folder overridden, and that
 * the stop flag Parada wakes a waiting thread, stays set and times out when nobody sets it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <thread>

#include "core/core.h"
#include "core/events.h"
#include "core/hilos/parada.h"

TEST(Core, ResourcesLieBesideTheProgram) {
    // Test programs are built into the same folder as the program, resources beside them.
    const QString qss = core::resource_path(QStringLiteral("ui/theme.qss"));
    EXPECT_TRUE(QFileInfo(qss).isAbsolute());
    EXPECT_EQ(QFileInfo(qss).absolutePath(), QDir(core::BASE_DIR()).filePath(QStringLiteral("ui")));
}

TEST(Core, PackagedResourceFolderWins) {
    qputenv("DRAVIK_RESOURCE_DIR", "/opt/dravik/share");
    EXPECT_EQ(core::resource_path(QStringLiteral("DATA/prefix.json")),
              QStringLiteral("/opt/dravik/share/DATA/prefix.json"));
    // The environment belongs to the whole process, so leaving this set would redirect later
    // lookups.
    qunsetenv("DRAVIK_RESOURCE_DIR");
}

TEST(Parada, WakesAWaiterAndStaysSet) {
    Parada parada;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        parada.set();
    });
    EXPECT_TRUE(parada.wait(std::chrono::seconds(10)));
    t.join();
    EXPECT_TRUE(parada.is_set());
    // With no time to wait, only a flag that the earlier wait() left set gives true.
    EXPECT_TRUE(parada.wait(std::chrono::milliseconds(0)));
}

TEST(Parada, TimesOutWhenNotSet) {
    Parada parada;
    EXPECT_FALSE(parada.wait(std::chrono::milliseconds(10)));
    EXPECT_FALSE(parada.is_set());
}
