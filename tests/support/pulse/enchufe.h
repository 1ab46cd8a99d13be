#pragma once
// Whether a sound server's unix socket takes clients yet.
#include <QByteArray>

namespace pulse_prueba {

// True when a client can connect to the unix socket at `socket_path` now.
bool acepta(const QByteArray& socket_path);

}  // namespace pulse_prueba
