#pragma once
// The program's diagnostics, one logging category per area, all on by default from the
// information level up and switched by QT_LOGGING_RULES (e.g. "dravik.audio=false",
// "dravik.*.warning=false"). Written as qCWarning(log_audio, "...", ...).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(log_arranque)  // dravik.arranque: start-up, closing and resources
Q_DECLARE_LOGGING_CATEGORY(log_aprs)      // dravik.aprs: the APRS-IS client
Q_DECLARE_LOGGING_CATEGORY(log_audio)     // dravik.audio: sound devices and streams
Q_DECLARE_LOGGING_CATEGORY(log_voz)       // dravik.voz: the voice session
Q_DECLARE_LOGGING_CATEGORY(log_hilos)     // dravik.hilos: background jobs and pollers
