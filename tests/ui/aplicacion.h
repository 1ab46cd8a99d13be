#pragma once
// One QApplication for the whole test program, made before the first test and destroyed
// after the last, on the offscreen platform unless another was chosen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>

QApplication& aplicacion();

class ConAplicacion : public ::testing::Test {};

// Colours of rendered pixels, allowing for rounding in blending.
inline bool parecido(QColor a, QColor b, int tolerancia = 3) {
    return std::abs(a.red() - b.red()) <= tolerancia &&
           std::abs(a.green() - b.green()) <= tolerancia &&
           std::abs(a.blue() - b.blue()) <= tolerancia;
}
