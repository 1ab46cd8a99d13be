#pragma once
// Start-up work done on second threads while the interface thread goes on.
#include <QString>
#include <future>

// The logbook's tables, made where missing while the main thread connects to the display.
// Nothing else goes there: Qt changes the process's locale and environment while it
// connects (setlocale, DESKTOP_STARTUP_ID), so anything reading either (fontconfig does)
// must wait for it. Begins at once; get() gives why the tables could not be made, or an
// empty text when they were.
std::future<QString> arrancar_en_paralelo();

// The session bus, connected once the application exists. The accessibility bridge asks
// for it when the window's first item view is built, and where no bus runs, connecting
// means starting dbus-launch and waiting for it; the window is built meanwhile. The
// returned future waits for the connection when it goes away, so keep it inside the
// application's lifetime.
std::future<void> conectar_bus_en_paralelo();
