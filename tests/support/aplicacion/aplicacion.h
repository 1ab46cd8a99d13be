#pragma once
// The one QApplication of a widget suite (dravik_test_suite ... WIDGETS): made after the
// suite's own global environments are set up, so that what they put in the environment is
// there before Qt starts a thread, and ended before they are torn down, once the jobs the
// tests started are done.
#include <QApplication>

QApplication& aplicacion();
