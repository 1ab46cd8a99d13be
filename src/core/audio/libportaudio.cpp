/*
 * Binds the PortAudio C functions by symbol name while the program runs and keeps one table of
 * them for the process. A failed load or an absent symbol ends up in the table's error, so
 * abierta() has to be checked before calling through a pointer, which may be null.
 */
#include "core/audio/libportaudio.h"

#include "core/biblioteca.h"

namespace audio {

LibPortAudio abrir_libportaudio(const QString& nombre, int version) {
    return abrir_funciones<LibPortAudio>(nombre, version, [](Biblioteca& b, LibPortAudio& api) {
        b.tomar(api.initialize, "Pa_Initialize");
        b.tomar(api.terminate, "Pa_Terminate");
        b.tomar(api.get_device_count, "Pa_GetDeviceCount");
        b.tomar(api.get_device_info, "Pa_GetDeviceInfo");
        b.tomar(api.get_default_input_device, "Pa_GetDefaultInputDevice");
        b.tomar(api.get_default_output_device, "Pa_GetDefaultOutputDevice");
        b.tomar(api.open_stream, "Pa_OpenStream");
        b.tomar(api.start_stream, "Pa_StartStream");
        b.tomar(api.stop_stream, "Pa_StopStream");
        b.tomar(api.close_stream, "Pa_CloseStream");
        b.tomar(api.is_stream_stopped, "Pa_IsStreamStopped");
        b.tomar(api.read_stream, "Pa_ReadStream");
        b.tomar(api.write_stream, "Pa_WriteStream");
        b.tomar(api.get_stream_write_available, "Pa_GetStreamWriteAvailable");
        b.tomar(api.get_error_text, "Pa_GetErrorText");
        b.tomar(api.get_last_host_error_info, "Pa_GetLastHostErrorInfo");
    });
}

// A failed opening is kept too: later calls get the same unusable table, without another attempt.
const LibPortAudio& libportaudio() {
    // A static's initialization runs once; other threads wait for it.
    static const LibPortAudio api = abrir_libportaudio(QStringLiteral("portaudio"), 2);
    return api;
}

}  // namespace audio
