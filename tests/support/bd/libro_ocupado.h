#pragma once
// A logbook busy in another program: its connection holding the write lock until released,
// and the event-loop turns a test counts while the window waits on it.
#include <QString>
#include <QTest>
#include <functional>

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

// Turns the event loop until `listo` holds or the store's 5-second wait has long passed.
inline bool esperar_libro(const std::function<bool()>& listo) {
    for (int i = 0; i < 300 && !listo(); ++i) QTest::qWait(50);
    return listo();
}

// Turns of the event loop while `mientras` holds: a window frozen on the lock makes none.
inline int vueltas_mientras(const std::function<bool()>& mientras) {
    int n = 0;
    while (mientras() && n < 1000) {
        QTest::qWait(20);
        ++n;
    }
    return n;
}

}  // namespace prueba
