#include "core/audio/libportaudio.h"

#include "core/biblioteca.h"

namespace audio {

LibPortAudio abrir_libportaudio(const QString& nombre, int version) {
    Biblioteca biblioteca(nombre, version);
    LibPortAudio api;
    biblioteca.tomar(api.initialize, "Pa_Initialize");
    biblioteca.tomar(api.terminate, "Pa_Terminate");
    biblioteca.tomar(api.get_device_count, "Pa_GetDeviceCount");
    biblioteca.tomar(api.get_device_info, "Pa_GetDeviceInfo");
    biblioteca.tomar(api.get_default_input_device, "Pa_GetDefaultInputDevice");
    biblioteca.tomar(api.get_default_output_device, "Pa_GetDefaultOutputDevice");
    biblioteca.tomar(api.open_stream, "Pa_OpenStream");
    biblioteca.tomar(api.start_stream, "Pa_StartStream");
    biblioteca.tomar(api.stop_stream, "Pa_StopStream");
    biblioteca.tomar(api.close_stream, "Pa_CloseStream");
    biblioteca.tomar(api.is_stream_stopped, "Pa_IsStreamStopped");
    biblioteca.tomar(api.read_stream, "Pa_ReadStream");
    biblioteca.tomar(api.write_stream, "Pa_WriteStream");
    biblioteca.tomar(api.get_error_text, "Pa_GetErrorText");
    biblioteca.tomar(api.get_last_host_error_info, "Pa_GetLastHostErrorInfo");
    api.error = biblioteca.error();
    return api;
}

const LibPortAudio& libportaudio() {
    // A static's initialization runs once; other threads wait for it.
    static const LibPortAudio api = abrir_libportaudio(QStringLiteral("portaudio"), 2);
    return api;
}

}  // namespace audio
