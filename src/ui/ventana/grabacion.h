#pragma once
// The REC button of the main tab.
#include <optional>

#include "ui/cuadros.h"

namespace lang {
struct Textos;
}
class QWidget;
class Recorder;

// Pressed: with something recorded, asks where to save it and saves it there (recording
// stops then; a file that cannot be written is told and the recording kept); otherwise
// recording turns on or off. Returns whether it is on; nothing when the operator cancelled
// the save, which changes nothing.
std::optional<bool> pulsar_rec(Recorder& rec, const Cuadros& cuadros, const lang::Textos& L,
                               QWidget* ventana);
