#pragma once
// A small RAII layer over SQLite's C API: one connection per operation, prepared
// statements with bound values, and a transaction that rolls back unless committed.
// Failures inside the layer are thrown as bd::Falla; the stores catch them with
// `capturar` and hand the caller a Resultado, so nothing is ever thrown past them.
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bd {

// A failure of SQLite: its extended result code and its message.
struct Error {
    int codigo = 0;
    QString mensaje;
    // The text to show an operator.
    QString texto() const;
    bool operator==(const Error&) const = default;
};

// The value of an operation, or the error that stopped it.
template <class T>
class [[nodiscard]] Resultado {
public:
    Resultado(T valor) : v_(std::move(valor)) {}
    Resultado(Error error) : v_(std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& valor() const& { return std::get<0>(v_); }
    T& valor() & { return std::get<0>(v_); }
    T&& valor() && { return std::get<0>(std::move(v_)); }
    const T& operator*() const& { return valor(); }
    const T* operator->() const { return &valor(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Resultado<void> {
public:
    Resultado() = default;
    Resultado(Error error) : error_(std::move(error)) {}
    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

class Falla : public std::exception {
public:
    explicit Falla(Error error);
    const Error& error() const { return error_; }
    const char* what() const noexcept override { return que_.constData(); }

private:
    Error error_;
    QByteArray que_;
};

enum class Apertura {
    solo_lectura,  // a missing file is an error
    existente,     // read-write (read-only when the file is write-protected); must exist
    crear,         // read-write; a missing file is created (its folder is not)
};

class Conexion {
public:
    // Waits up to 5 seconds for a lock held by another connection.
    Conexion(const QString& ruta, Apertura modo);
    ~Conexion();
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    // Runs a fixed script of the program (never outside text).
    void ejecutar(const char* script);
    // Names of the columns of `tabla`, in order; empty when there is no such table.
    QStringList columnas(const char* tabla);
    qint64 ultimo_id() const;
    sqlite3* handle() const { return db_; }
    [[noreturn]] void fallar(int codigo) const;

private:
    sqlite3* db_ = nullptr;
};

class Sentencia {
public:
    Sentencia(Conexion& conexion, const char* sql);
    ~Sentencia();
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    // Parameters are numbered from 1. A null QString is bound as empty text.
    Sentencia& bind(int indice, const QString& texto);
    Sentencia& bind(int indice, qint64 entero);
    Sentencia& bind(int indice, int entero) { return bind(indice, static_cast<qint64>(entero)); }
    Sentencia& bind(int indice, bool valor) { return bind(indice, static_cast<qint64>(valor)); }

    // True while a row is available; false when the statement is done.
    bool paso();
    // Runs a statement that returns no rows.
    void ejecutar();
    void reiniciar();

    // Columns are numbered from 0; NULL reads as an empty text or 0.
    QString texto(int columna) const;
    qint64 entero(int columna) const;
    bool nulo(int columna) const;
    // The column's UTF-8 bytes, valid until the next step.
    std::string_view crudo(int columna) const;

private:
    Conexion& conexion_;
    sqlite3_stmt* st_ = nullptr;
};

// Reads text columns of a long result so that a value repeated from the row before (the
// date, band and mode of a run of contacts, an empty comment) is converted once and
// shared instead of allocated again: fewer allocations and less memory for a large
// logbook.
class TextosCompartidos {
public:
    QString operator()(const Sentencia& s, int columna);

private:
    struct Columna {
        std::string anterior;
        QString texto;
    };
    std::vector<Columna> columnas_;
};

// BEGIN IMMEDIATE on construction, so that a writer takes the write lock before it
// reads (two connections upgrading a read lock would otherwise fail at once instead of
// waiting). Rolled back on destruction unless `confirmar` ran.
class Transaccion {
public:
    explicit Transaccion(Conexion& conexion);
    ~Transaccion();
    Transaccion(const Transaccion&) = delete;
    Transaccion& operator=(const Transaccion&) = delete;
    void confirmar();

private:
    Conexion& conexion_;
    bool abierta_ = true;
};

// Runs `f` and turns a Falla into the error of its Resultado.
template <class F>
auto capturar(F&& f) -> Resultado<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    try {
        if constexpr (std::is_void_v<T>) {
            f();
            return {};
        } else {
            return f();
        }
    } catch (const Falla& falla) {
        return falla.error();
    }
}

// Runs `f(conexion)` on an existing file in one transaction and commits; a failure on
// the way rolls everything back. The result is what `f` returns.
template <class F>
auto escribir(const QString& ruta, F&& f) {
    return capturar([&] {
        Conexion con(ruta, Apertura::existente);
        Transaccion t(con);
        if constexpr (std::is_void_v<std::invoke_result_t<F, Conexion&>>) {
            f(con);
            t.confirmar();
        } else {
            auto resultado = f(con);
            t.confirmar();
            return resultado;
        }
    });
}

}  // namespace bd
