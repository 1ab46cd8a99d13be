/*
 * Loads the library on construction and keeps the reason when that fails.
 */
#include "core/biblioteca.h"

Biblioteca::Biblioteca(const QString& nombre, int version) : biblioteca_(nombre, version) {
    if (!biblioteca_.load()) error_ = biblioteca_.errorString();
}
