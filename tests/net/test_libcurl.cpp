/*
 * Checks loading libcurl at run time: a name that cannot be loaded and a library without the
 * needed functions both leave the LibCurl closed with an error text, while the shared
 * http::libcurl() opens with its function pointers set.
 */
#include "core/net/libcurl.h"

#include <gtest/gtest.h>

namespace {

TEST(LibCurl, AMissingLibraryOrOneWithoutItsFunctionsIsToldWhy) {
    const http::LibCurl falta = http::abrir_libcurl(QStringLiteral("dravik-no-such-curl"), 4);
    EXPECT_FALSE(falta.abierta());
    EXPECT_TRUE(falta.error.contains(QStringLiteral("dravik-no-such-curl")))
        << falta.error.toStdString();
    EXPECT_EQ(falta.easy_init, nullptr);

    // A library that loads but is not libcurl lacks the functions.
    const http::LibCurl otra = http::abrir_libcurl(QStringLiteral("z"), 1);
    EXPECT_FALSE(otra.abierta());
    EXPECT_FALSE(otra.error.isEmpty());
}

TEST(LibCurl, TheSystemLibraryOpensWithEveryFunction) {
    const http::LibCurl& api = http::libcurl();
    ASSERT_TRUE(api.abierta()) << api.error.toStdString();
    // The pointers have different signatures, so each is cast to const void* to let one loop
    // compare them all with null.
    for (const void* f : {reinterpret_cast<const void*>(api.global_init),
                          reinterpret_cast<const void*>(api.easy_init),
                          reinterpret_cast<const void*>(api.easy_setopt),
                          reinterpret_cast<const void*>(api.easy_perform),
                          reinterpret_cast<const void*>(api.easy_getinfo),
                          reinterpret_cast<const void*>(api.easy_cleanup),
                          reinterpret_cast<const void*>(api.easy_strerror),
                          reinterpret_cast<const void*>(api.slist_append),
                          reinterpret_cast<const void*>(api.slist_free_all)}) {
        EXPECT_NE(f, nullptr);
    }
    // A call through a loaded pointer shows it is bound to the right function, which a null check
    // cannot.
    EXPECT_STREQ(api.easy_strerror(CURLE_OK), "No error");
}

}  // namespace
