#pragma once
// Identity of the program and the locations of its files.
#include <QString>

namespace core {

inline constexpr const char* APP_VERSION = "0.13";
// The network is told this name on every platform.
inline constexpr const char* DEVICE_NAME = "WINDOWS";

// Folder of the writable files: the folder of the program that was started.
// Fixed by iniciar(); before that, the folder of the running executable.
QString BASE_DIR();

// Fixes BASE_DIR from the first command-line argument (made absolute). On a packaged
// macOS application it is the user's application-support folder, with DATABASE and
// IMAGES made there.
void iniciar(const char* argv0);

// Read-only resource: the packaged resource folder joined with `relativo` when the
// package names one, else BASE_DIR joined with it. The file is not checked.
QString resource_path(const QString& relativo);

}  // namespace core
