#pragma once
// Another program's connection to a database file, holding its write lock until released:
// what a busy logbook looks like to the program.
#include <QString>

#include "core/logbook/bd.h"

namespace prueba {

class Cerrojo {
public:
    explicit Cerrojo(const QString& ruta) : con_(ruta, bd::Apertura::existente) {
        con_.ejecutar("BEGIN EXCLUSIVE");
    }
    ~Cerrojo() { soltar(); }
    Cerrojo(const Cerrojo&) = delete;
    Cerrojo& operator=(const Cerrojo&) = delete;
    void soltar() {
        if (tomado_) con_.ejecutar("ROLLBACK");
        tomado_ = false;
    }

private:
    bd::Conexion con_;
    bool tomado_ = true;
};

}  // namespace prueba
