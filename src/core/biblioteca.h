#pragma once
// A shared library opened while the program runs, when first needed, instead of when it
// starts: what the first frame does not use (transfers, sound, updates) and everything
// such a library pulls in then cost the start nothing. An opened library stays loaded for
// the rest of the run: daemon threads may still be inside it while the program ends.
#include <QLibrary>
#include <QString>
#include <type_traits>

class Biblioteca {
public:
    // `nombre` of major version `version`: ("curl", 4) is libcurl.so.4.
    Biblioteca(const QString& nombre, int version);

    // Points `funcion` at `simbolo`, or at nothing; the first failure is kept as the error.
    template <class F>
    void tomar(F*& funcion, const char* simbolo) {
        funcion = nullptr;
        if (!biblioteca_.isLoaded()) return;
        funcion = reinterpret_cast<F*>(biblioteca_.resolve(simbolo));
        if (!funcion && error_.isEmpty()) error_ = biblioteca_.errorString();
    }

    // Why it cannot be used; empty while it loaded and every function asked for was found.
    const QString& error() const { return error_; }

private:
    QLibrary biblioteca_;
    QString error_;
};

// What every table of a library's functions carries besides them.
struct FuncionesDiferidas {
    QString error;  // why it could not be used; empty when every function was found

    bool abierta() const { return error.isEmpty(); }
};

// The table of library `nombre`, major version `version`: `tomar_todas(biblioteca, tabla)`
// points each function with Biblioteca::tomar, and the first failure becomes the table's
// error, so no table can come out open with a function missing.
template <class Tabla, class Tomar>
Tabla abrir_funciones(const QString& nombre, int version, Tomar tomar_todas) {
    static_assert(std::is_base_of_v<FuncionesDiferidas, Tabla>);
    Biblioteca biblioteca(nombre, version);
    Tabla tabla;
    tomar_todas(biblioteca, tabla);
    tabla.error = biblioteca.error();
    return tabla;
}
