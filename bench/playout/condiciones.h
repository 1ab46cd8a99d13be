#pragma once
// The network conditions the playout benchmark hears an over through.
#include <QString>
#include <vector>

#include "azar.h"

namespace playout {

struct Condicion {
    QString nombre;
    relay::Condiciones red;
    double deriva_ppm = 0;  // the master's own clock
};

std::vector<Condicion> condiciones();

}  // namespace playout
