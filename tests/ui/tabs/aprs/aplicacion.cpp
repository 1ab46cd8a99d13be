#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "support/https/autoridad.h"
#include "ui/trabajos.h"

// The application lives for the whole program, which ends without static teardown once the
// results are written: keyboard devices made by simulated key presses are Qt statics that
// crash when destroyed after the application.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    prueba::Autoridad::global();  // before any thread reads the environment
    int qt_argc = 1;
    char nombre[] = "test_ui_aprs";
    char* qt_argv[] = {nombre, nullptr};
    QApplication app(qt_argc, qt_argv);
    const int resultado = RUN_ALL_TESTS();
    // As the program does before it ends: the jobs' threads are waited for and joined.
    trabajos().terminar(std::chrono::seconds(5));
    std::fflush(nullptr);
    ::_exit(resultado);
}
