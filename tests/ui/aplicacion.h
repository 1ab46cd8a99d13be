#pragma once
// What the tests of the interface's own units share: the suite's application, and colours
// compared as rendered.
#include <gtest/gtest.h>
#include <QColor>

#include "support/aplicacion/aplicacion.h"

class ConAplicacion : public ::testing::Test {};

// Colours of rendered pixels, allowing for rounding in blending.
inline bool parecido(QColor a, QColor b, int tolerancia = 3) {
    return std::abs(a.red() - b.red()) <= tolerancia &&
           std::abs(a.green() - b.green()) <= tolerancia &&
           std::abs(a.blue() - b.blue()) <= tolerancia;
}
