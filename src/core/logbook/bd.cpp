/*
 * Wraps SQLite connections, statements and transactions in objects that release them on
 * destruction and throw Falla on failure. A Sentencia keeps a reference to its Conexion and
 * reports errors through it, so the connection must outlive it. The usual order is bind, paso,
 * read the columns, and reiniciar before binding again.
 */
#include "core/logbook/bd.h"

#include <sqlite3.h>

#include <QFile>

namespace bd {

namespace {

constexpr int ESPERA_BLOQUEO_MS = 5000;

[[noreturn]] void fallar_con(int codigo, const char* mensaje) {
    throw Falla(Error{codigo, QString::fromUtf8(mensaje ? mensaje : sqlite3_errstr(codigo))});
}

}  // namespace

QString Error::texto() const {
    return QStringLiteral("%1 (SQLite %2)").arg(mensaje).arg(codigo);
}

// `que_` is built from `error_`, not from the moved-from parameter; this relies on `error_` being
// declared first.
Falla::Falla(Error error) : error_(std::move(error)), que_(error_.texto().toUtf8()) {}

Conexion::Conexion(const QString& ruta, Apertura modo) {
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one Conexion
    // at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (modo) {
        case Apertura::solo_lectura:
            flags |= SQLITE_OPEN_READONLY;
            break;
        case Apertura::existente:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Apertura::crear:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
    }
    const QByteArray nombre = QFile::encodeName(ruta);
    const int rc = sqlite3_open_v2(nombre.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle that carries the message.
        Error error{rc, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc))};
        // The message was copied above because it belongs to the handle. The handle is closed here
        // since a constructor that throws never runs its destructor.
        sqlite3_close(db_);
        db_ = nullptr;
        throw Falla(std::move(error));
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, ESPERA_BLOQUEO_MS);
}

Conexion::~Conexion() {
    sqlite3_close_v2(db_);
}

void Conexion::fallar(int codigo) const {
    const int extendido = sqlite3_extended_errcode(db_);
    // Prefers the extended code and falls back on the caller's when the connection has no error
    // recorded.
    fallar_con(extendido != SQLITE_OK ? extendido : codigo, sqlite3_errmsg(db_));
}

void Conexion::ejecutar(const char* script) {
    char* mensaje = nullptr;
    // Runs the script's statements in turn and stops at the first failure; earlier ones stay in
    // effect unless a transaction encloses them.
    const int rc = sqlite3_exec(db_, script, nullptr, nullptr, &mensaje);
    if (rc != SQLITE_OK) {
        Error error{sqlite3_extended_errcode(db_), QString::fromUtf8(mensaje ? mensaje : "")};
        sqlite3_free(mensaje);
        if (error.mensaje.isEmpty()) error.mensaje = QString::fromUtf8(sqlite3_errstr(rc));
        throw Falla(std::move(error));
    }
}

QStringList Conexion::columnas(const char* tabla) {
    Sentencia s(*this, "SELECT name FROM pragma_table_info(?1)");
    s.bind(1, QString::fromUtf8(tabla));
    QStringList nombres;
    while (s.paso()) nombres << s.texto(0);
    return nombres;
}

qint64 Conexion::ultimo_id() const {
    return sqlite3_last_insert_rowid(db_);
}

Sentencia::Sentencia(Conexion& conexion, const char* sql) : conexion_(conexion) {
    // Only the first statement in `sql` is compiled. On failure SQLite leaves `st_` null, so there
    // is nothing to finalize.
    const int rc = sqlite3_prepare_v2(conexion_.handle(), sql, -1, &st_, nullptr);
    if (rc != SQLITE_OK) conexion_.fallar(rc);
}

Sentencia::~Sentencia() {
    sqlite3_finalize(st_);
}

Sentencia& Sentencia::bind(int indice, const QString& texto) {
    const QByteArray utf8 = texto.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `utf8` is gone when this method
    // returns.
    const int rc = sqlite3_bind_text(st_, indice, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) conexion_.fallar(rc);
    return *this;
}

Sentencia& Sentencia::bind(int indice, qint64 entero) {
    const int rc = sqlite3_bind_int64(st_, indice, entero);
    if (rc != SQLITE_OK) conexion_.fallar(rc);
    return *this;
}

bool Sentencia::paso() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    conexion_.fallar(rc);
}

void Sentencia::ejecutar() {
    // Steps to the end, discarding any rows, so that the statement completes.
    while (paso()) {
    }
}

void Sentencia::reiniciar() {
    // SQLite refuses new bindings on a statement that has been stepped and not reset. The bindings
    // are cleared too, so a parameter not bound again is NULL.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

QString Sentencia::texto(int columna) const {
    // The text is fetched before its size, so that the byte count refers to the UTF-8 form.
    const auto* datos = reinterpret_cast<const char*>(sqlite3_column_text(st_, columna));
    return datos ? QString::fromUtf8(datos, sqlite3_column_bytes(st_, columna)) : QString();
}

qint64 Sentencia::entero(int columna) const {
    return sqlite3_column_int64(st_, columna);
}

bool Sentencia::nulo(int columna) const {
    return sqlite3_column_type(st_, columna) == SQLITE_NULL;
}

std::string_view Sentencia::crudo(int columna) const {
    const auto* datos = reinterpret_cast<const char*>(sqlite3_column_text(st_, columna));
    return datos ? std::string_view(datos, size_t(sqlite3_column_bytes(st_, columna)))
                 : std::string_view();
}

QString TextosCompartidos::operator()(const Sentencia& s, int columna) {
    if (columna >= int(columnas_.size())) columnas_.resize(size_t(columna) + 1);
    Columna& c = columnas_[size_t(columna)];
    const std::string_view crudo = s.crudo(columna);
    // Empty values leave the remembered one alone: "40m", "", "40m" in successive rows converts
    // "40m" once.
    if (crudo.empty()) return QString();
    if (crudo != c.anterior) {
        // Keeps a copy, as the view `crudo` ends with the next step.
        c.anterior.assign(crudo);
        c.texto = QString::fromUtf8(crudo.data(), qsizetype(crudo.size()));
    }
    return c.texto;
}

Transaccion::Transaccion(Conexion& conexion) : conexion_(conexion) {
    conexion_.ejecutar("BEGIN IMMEDIATE");
}

Transaccion::~Transaccion() {
    // Calls SQLite directly and ignores the result: Conexion::ejecutar could throw, and an
    // exception leaving a destructor ends the program.
    if (abierta_) sqlite3_exec(conexion_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaccion::confirmar() {
    conexion_.ejecutar("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    abierta_ = false;
}

}  // namespace bd
