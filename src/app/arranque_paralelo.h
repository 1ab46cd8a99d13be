#pragma once
// What the start needs that owes nothing to the display or to Qt's interface, done on a
// second thread while the main one connects to the display (some 10 ms, much of it spent
// waiting): fontconfig reads its configuration and the cache of every font folder, which
// the first text drawn needs (about 5 ms), and the logbook's tables are made where missing.
#include <QString>
#include <future>

// Begins at once. get() waits for it and gives why the tables could not be made, or an
// empty text when they were.
std::future<QString> arrancar_en_paralelo();
