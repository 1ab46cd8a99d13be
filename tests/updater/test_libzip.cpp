/*
 * Loads libzip at run time through the updater's own functions and checks both outcomes. A failed
 * load gives a closed table with a null open and a reason that names the library, while the shared
 * table must have every function the list below names.
 */
#include "core/updater/libzip.h"

#include <gtest/gtest.h>

namespace {

TEST(LibZip, AMissingLibraryOrAnotherOneIsToldWhy) {
    const updater::LibZip falta = updater::abrir_libzip(QStringLiteral("dravik-no-zip"), 4);
    EXPECT_FALSE(falta.abierta());
    EXPECT_TRUE(falta.error.contains(QStringLiteral("dravik-no-zip"))) << falta.error.toStdString();
    EXPECT_EQ(falta.open, nullptr);
    EXPECT_FALSE(updater::abrir_libzip(QStringLiteral("z"), 1).abierta());
}

TEST(LibZip, TheSystemLibraryOpensWithEveryFunction) {
    const updater::LibZip& api = updater::libzip();
    ASSERT_TRUE(api.abierta()) << api.error.toStdString();
    for (const void* f :
         {reinterpret_cast<const void*>(api.open), reinterpret_cast<const void*>(api.discard),
          reinterpret_cast<const void*>(api.get_num_entries),
          reinterpret_cast<const void*>(api.stat_index),
          reinterpret_cast<const void*>(api.file_get_external_attributes),
          reinterpret_cast<const void*>(api.fopen_index), reinterpret_cast<const void*>(api.fread),
          reinterpret_cast<const void*>(api.fclose)}) {
        EXPECT_NE(f, nullptr);
    }
    // One real call shows the pointer works: a path that does not exist gives null and
    // ZIP_ER_NOENT.
    int error = 0;
    EXPECT_EQ(api.open("/nonexistent/dravik.zip", ZIP_RDONLY, &error), nullptr);
    EXPECT_EQ(error, ZIP_ER_NOENT);
}

}  // namespace
