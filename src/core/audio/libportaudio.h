#pragma once
// PortAudio, opened when sound is first listed or opened (see core/biblioteca.h): with the
// JACK and ALSA libraries it pulls in, about 1 ms of every start.
#include <portaudio.h>

#include "core/biblioteca.h"

namespace audio {

struct LibPortAudio : FuncionesDiferidas {
    decltype(&Pa_Initialize) initialize = nullptr;
    decltype(&Pa_Terminate) terminate = nullptr;
    decltype(&Pa_GetDeviceCount) get_device_count = nullptr;
    decltype(&Pa_GetDeviceInfo) get_device_info = nullptr;
    decltype(&Pa_GetDefaultInputDevice) get_default_input_device = nullptr;
    decltype(&Pa_GetDefaultOutputDevice) get_default_output_device = nullptr;
    decltype(&Pa_OpenStream) open_stream = nullptr;
    decltype(&Pa_StartStream) start_stream = nullptr;
    decltype(&Pa_StopStream) stop_stream = nullptr;
    decltype(&Pa_CloseStream) close_stream = nullptr;
    decltype(&Pa_IsStreamStopped) is_stream_stopped = nullptr;
    decltype(&Pa_ReadStream) read_stream = nullptr;
    decltype(&Pa_WriteStream) write_stream = nullptr;
    decltype(&Pa_GetStreamWriteAvailable) get_stream_write_available = nullptr;
    decltype(&Pa_GetErrorText) get_error_text = nullptr;
    decltype(&Pa_GetLastHostErrorInfo) get_last_host_error_info = nullptr;
};

// Opens the library `nombre` of major version `version` ("portaudio", 2) and finds the
// functions above.
LibPortAudio abrir_libportaudio(const QString& nombre, int version);

// The program's PortAudio, opened once, by the first thread that asks.
const LibPortAudio& libportaudio();

}  // namespace audio
