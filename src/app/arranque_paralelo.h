#pragma once
// The logbook's tables, made where missing on a second thread while the main one connects
// to the display. Nothing else goes there: Qt changes the process's locale and environment
// while it connects (setlocale, DESKTOP_STARTUP_ID), so anything reading either (fontconfig
// does) must wait for it.
#include <QString>
#include <future>

// Begins at once. get() waits for it and gives why the tables could not be made, or an
// empty text when they were.
std::future<QString> arrancar_en_paralelo();
