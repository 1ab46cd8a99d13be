#pragma once
// One QApplication for the whole test program, made on first use, on the offscreen
// platform unless another was chosen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QImage>

inline QApplication& aplicacion() {
    static int argc = 1;
    static char nombre[] = "test_ui";
    static char* argv[] = {nombre, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

class ConAplicacion : public ::testing::Test {
protected:
    static void SetUpTestSuite() { aplicacion(); }
};

// Colours of rendered pixels, allowing for rounding in blending.
inline bool parecido(QColor a, QColor b, int tolerancia = 3) {
    return std::abs(a.red() - b.red()) <= tolerancia &&
           std::abs(a.green() - b.green()) <= tolerancia &&
           std::abs(a.blue() - b.blue()) <= tolerancia;
}
