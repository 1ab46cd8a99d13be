/*
 * Defines the functions behind the logging categories: the macro writes one for each category,
 * whose static local is built on the first call, once even if several threads race for it, and
 * then returned by reference.
 */
#include "core/diagnostico.h"

// Never destroyed: a detached thread may still report while the process ends.
#define DRAVIK_CATEGORIA(funcion, nombre)                                       \
    const QLoggingCategory& funcion() {                                         \
        static const auto* categoria = new QLoggingCategory(nombre, QtInfoMsg); \
        return *categoria;                                                      \
    }

DRAVIK_CATEGORIA(log_arranque, "dravik.arranque")
DRAVIK_CATEGORIA(log_aprs, "dravik.aprs")
DRAVIK_CATEGORIA(log_audio, "dravik.audio")
DRAVIK_CATEGORIA(log_voz, "dravik.voz")
DRAVIK_CATEGORIA(log_hilos, "dravik.hilos")

#undef DRAVIK_CATEGORIA
