#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <cstdio>

// The application lives for the whole program. Keyboard devices that simulated key presses
// create are Qt statics that crash if destroyed after the application, so the program ends
// without running static destructors once the results are written.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    int qt_argc = 1;
    char nombre[] = "test_ui_logbook";
    char* qt_argv[] = {nombre, nullptr};
    QApplication app(qt_argc, qt_argv);
    const int resultado = RUN_ALL_TESTS();
    std::fflush(nullptr);
    ::_exit(resultado);
}
