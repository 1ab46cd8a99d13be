/*
 * Tests the loading of PortAudio and libsndfile at run time, where each library becomes an object
 * of function pointers plus an error text. One test asks for libraries that can't serve and
 * expects a closed object; the other takes the shared system objects, checks their pointers and
 * makes a few harmless calls through them.
 */
#include <gtest/gtest.h>

#include "core/audio/libportaudio.h"
#include "core/audio/libsndfile.h"

namespace {

// The made-up names must come back in the error text, so a user can tell which library is missing.
// The pointers stay null, so abierta() has to be checked before a call.
TEST(BibliotecasDeAudio, AMissingLibraryIsToldByNameAndLeavesNoFunction) {
    const audio::LibPortAudio pa = audio::abrir_libportaudio(QStringLiteral("dravik-no-pa"), 2);
    EXPECT_FALSE(pa.abierta());
    EXPECT_TRUE(pa.error.contains(QStringLiteral("dravik-no-pa"))) << pa.error.toStdString();
    EXPECT_EQ(pa.initialize, nullptr);

    const audio::LibSndfile sf = audio::abrir_libsndfile(QStringLiteral("dravik-no-sf"), 1);
    EXPECT_FALSE(sf.abierta());
    EXPECT_TRUE(sf.error.contains(QStringLiteral("dravik-no-sf"))) << sf.error.toStdString();
    EXPECT_EQ(sf.open, nullptr);

    // A library that loads but is another one lacks the functions.
    EXPECT_FALSE(audio::abrir_libportaudio(QStringLiteral("z"), 1).abierta());
    EXPECT_FALSE(audio::abrir_libsndfile(QStringLiteral("z"), 1).abierta());
}

TEST(BibliotecasDeAudio, TheSystemLibrariesOpenWithEveryFunction) {
    const audio::LibPortAudio& pa = audio::libportaudio();
    ASSERT_TRUE(pa.abierta()) << pa.error.toStdString();
    // The functions have different types, so they are cast to a common pointer type to fit in one
    // list. A function added to the struct has to be added here too.
    for (const void* f :
         {reinterpret_cast<const void*>(pa.initialize), reinterpret_cast<const void*>(pa.terminate),
          reinterpret_cast<const void*>(pa.get_device_count),
          reinterpret_cast<const void*>(pa.get_device_info),
          reinterpret_cast<const void*>(pa.get_default_input_device),
          reinterpret_cast<const void*>(pa.get_default_output_device),
          reinterpret_cast<const void*>(pa.open_stream),
          reinterpret_cast<const void*>(pa.start_stream),
          reinterpret_cast<const void*>(pa.stop_stream),
          reinterpret_cast<const void*>(pa.close_stream),
          reinterpret_cast<const void*>(pa.is_stream_stopped),
          reinterpret_cast<const void*>(pa.read_stream),
          reinterpret_cast<const void*>(pa.write_stream),
          reinterpret_cast<const void*>(pa.get_error_text),
          reinterpret_cast<const void*>(pa.get_last_host_error_info)}) {
        EXPECT_NE(f, nullptr);
    }
    // The text obtained through the loaded pointer must equal that of the directly linked
    // function.
    EXPECT_STREQ(pa.get_error_text(paNoError), Pa_GetErrorText(paNoError));

    const audio::LibSndfile& sf = audio::libsndfile();
    ASSERT_TRUE(sf.abierta()) << sf.error.toStdString();
    for (const void* f :
         {reinterpret_cast<const void*>(sf.open), reinterpret_cast<const void*>(sf.open_virtual),
          reinterpret_cast<const void*>(sf.close), reinterpret_cast<const void*>(sf.readf_short),
          reinterpret_cast<const void*>(sf.readf_int),
          reinterpret_cast<const void*>(sf.readf_float),
          reinterpret_cast<const void*>(sf.write_short),
          reinterpret_cast<const void*>(sf.strerror)}) {
        EXPECT_NE(f, nullptr);
    }
    // libsndfile wants the format field zero when opening for reading, hence the empty braces.
    SF_INFO info{};
    EXPECT_EQ(sf.open("/nonexistent/dravik.wav", SFM_READ, &info), nullptr);
    // With a null handle sf_strerror describes the last failed open, here the one just above.
    // Comparing with QString() requires the text not to be empty.
    EXPECT_NE(QString::fromLocal8Bit(sf.strerror(nullptr)), QString());
}

}  // namespace
