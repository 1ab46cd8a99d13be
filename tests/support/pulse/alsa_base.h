#pragma once
// The ground of every ALSA configuration a sound-server fixture writes.
#include <QString>

namespace pulse_prueba {

// The system's alsa.conf without its first hook, which would load the machine's and the
// user's files (and a sound server plugin's own "default") after the fixture's. Empty when
// the file cannot be read or has no such hook.
QString alsa_base();

}  // namespace pulse_prueba
