/*
 * Moves the settings between config.ini, a copy in memory and the credential store. cargar()
 * parses the file into an IniDocumento and converts it through the CAMPOS table into valores_; the
 * savers put values back into that same document and write it whole, so entries they do not touch
 * are kept. Credentials take a separate path through leer_credenciales() and
 * guardar_credenciales(). almacen_mutex_ is taken before the other two locks, mutex_ and
 * documento_mutex_ are never held together, and the store is read and written with neither of
 * those two held.
 */
#include "core/config.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <optional>
#include <variant>

#include "core/core.h"
#include "core/credenciales.h"
#include "core/ini.h"

namespace {

const QString DEFAULTS = QStringLiteral("DEFAULTS");
const QString AUTO = QStringLiteral("AUTO");
const QString SCAN = QStringLiteral("SCAN");
const QString UI = QStringLiteral("UI");
// The one key of the UI section that is not a table name. The other keys there hold column widths,
// so a table with this name is skipped when reading and when saving.
const QString VENTANA = QStringLiteral("ventana");

// Every one of them exists in the file once anything has been set.
const QStringList SECCIONES = {DEFAULTS,
                               QStringLiteral("RXCTRL"),
                               QStringLiteral("TXCTRL"),
                               AUTO,
                               QStringLiteral("IDENTIF"),
                               SCAN,
                               QStringLiteral("APRS"),
                               UI};

using Miembro = std::variant<QString Ajustes::*, int Ajustes::*, bool Ajustes::*>;

// Ties a member of Ajustes to its place in the file. An entry marked credencial must point to a
// QString: the credential loops call std::get for that type, which throws on another one.
struct Campo {
    Miembro miembro;  // its type is the type of the value, its initialiser the default
    const char* seccion;
    const char* clave;
    bool credencial = false;  // lives in the credential store, never in the file
};

// The settings, in the order in which they are read and written.
const Campo CAMPOS[] = {
    {&Ajustes::my_call, "DEFAULTS", "myCall"},
    {&Ajustes::dmrid, "DEFAULTS", "dmrID"},
    {&Ajustes::message, "DEFAULTS", "message"},
    {&Ajustes::code, "DEFAULTS", "code"},
    {&Ajustes::master, "DEFAULTS", "master"},
    {&Ajustes::alway_on_top, "DEFAULTS", "alway_on_top"},
    {&Ajustes::beep, "DEFAULTS", "beep"},
    {&Ajustes::agc, "DEFAULTS", "agc"},
    {&Ajustes::in_index, "DEFAULTS", "in_index"},
    {&Ajustes::out_index, "DEFAULTS", "out_index"},
    {&Ajustes::user_eqsl, "DEFAULTS", "usereQSL"},
    {&Ajustes::pass_eqsl, "DEFAULTS", "passeQSL", true},
    {&Ajustes::qth_eqsl, "DEFAULTS", "qtheQSL"},
    {&Ajustes::user_qrz, "DEFAULTS", "userQRZ"},
    {&Ajustes::pass_qrz, "DEFAULTS", "passQRZ", true},
    {&Ajustes::apikey_qrz, "DEFAULTS", "apikey_QRZ", true},
    {&Ajustes::language, "DEFAULTS", "language"},
    {&Ajustes::logbook, "DEFAULTS", "logbook"},
    {&Ajustes::location, "DEFAULTS", "location"},
    {&Ajustes::rxctrl, "RXCTRL", "rxCtrl"},
    {&Ajustes::vox_threshold, "RXCTRL", "vox_threshold"},
    {&Ajustes::vox_delay, "RXCTRL", "vox_delay"},
    {&Ajustes::vox_return, "RXCTRL", "vox_return"},
    {&Ajustes::rx_port, "RXCTRL", "portcom"},
    {&Ajustes::txctrl, "TXCTRL", "txCtrl"},
    {&Ajustes::key_ptt, "TXCTRL", "key_ptt"},
    {&Ajustes::tx_port, "TXCTRL", "portcom"},
    {&Ajustes::tot, "TXCTRL", "tot"},
    {&Ajustes::auto_, "AUTO", "chkbox_auto"},
    {&Ajustes::auto_room, "AUTO", "room"},
    {&Ajustes::aprs, "APRS", "chkbox_aprs"},
    {&Ajustes::aprs_host, "APRS", "host"},
    {&Ajustes::aprs_port, "APRS", "port"},
    {&Ajustes::aprs_lat, "APRS", "latitude"},
    {&Ajustes::aprs_lon, "APRS", "longitude"},
    {&Ajustes::aprs_ssid, "APRS", "SSID"},
    {&Ajustes::aprs_interval, "APRS", "interval"},
};

QString texto(const char* s) {
    return QString::fromLatin1(s);
}

// Only ASCII digits count, while QChar::isDigit would take those of other scripts too. The empty
// test is needed because all_of is true for an empty range.
bool solo_cifras(QStringView s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A decimal integer with an optional sign; nothing when it does not fit.
std::optional<int> entero(const QString& s) {
    // The sign is left out of the digit check: "-12" is tested as "12", while "-" alone leaves
    // nothing and fails. "3000000000" passes the check but toInt reports the overflow.
    const bool signo = s.startsWith(u'+') || s.startsWith(u'-');
    if (!solo_cifras(QStringView(s).mid(signo ? 1 : 0))) return std::nullopt;
    bool ok = false;
    const int n = s.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Empty items vanish, so "120,,80," gives 120 and 80, and an empty string gives an empty list.
// Spaces are kept.
QStringList lista(const QString& s) {
    return s.split(u',', Qt::SkipEmptyParts);
}

// Callsigns and rooms: a hand-written "LU1ABC, CX1AA" means CX1AA, which " CX1AA" would never
// match; and the spaces around the first and last item would not survive a save.
QStringList nombres(const QString& s) {
    QStringList r;
    for (const QString& item : lista(s)) {
        if (const QString limpio = item.trimmed(); !limpio.isEmpty()) r << limpio;
    }
    return r;
}

// Sets a member from the text read from the file, by the type of the member.
void leer_campo(Ajustes& a, const Miembro& m, const QString& v) {
    // The visitor is instantiated once per member type, and if constexpr keeps only the assignment
    // that compiles for it.
    std::visit(
        [&](auto campo) {
            using T = std::remove_cvref_t<decltype(a.*campo)>;
            if constexpr (std::is_same_v<T, bool>) {
                // Only "1" is true: "true" or "yes" reads as false, even where the default is
                // true.
                a.*campo = v == u"1";
            } else if constexpr (std::is_same_v<T, int>) {
                // Text that is not a valid int leaves the member as it was, which on loading is
                // its default.
                if (const auto n = entero(v)) a.*campo = *n;
            } else {
                a.*campo = v;
            }
        },
        m);
}

// The inverse of leer_campo(): a bool must come out as "1" or "0", since that is the form read
// back.
QString escribir_campo(const Ajustes& a, const Miembro& m) {
    return std::visit(
        [&](auto campo) -> QString {
            using T = std::remove_cvref_t<decltype(a.*campo)>;
            if constexpr (std::is_same_v<T, bool>) {
                return a.*campo ? QStringLiteral("1") : QStringLiteral("0");
            } else if constexpr (std::is_same_v<T, int>) {
                return QString::number(a.*campo);
            } else {
                return a.*campo;
            }
        },
        m);
}

QString unir(const QList<int>& anchos) {
    QStringList partes;
    for (int n : anchos) partes << QString::number(n);
    return partes.join(u',');
}

}  // namespace

Config::Config(QString archivo, std::unique_ptr<Credenciales> almacen, Credenciales_ cuando)
    : archivo_(archivo.isEmpty() ? QDir(core::BASE_DIR()).filePath(QStringLiteral("config.ini"))
                                 : std::move(archivo)),
      almacen_(almacen ? std::move(almacen) : credenciales_del_sistema()),
      cuando_(cuando),
      documento_(std::make_unique<IniDocumento>()) {
    // An empty file is created on the first run. NewOnly makes the open fail, not truncate, if the
    // file appeared since the check; a failure here is left for cargar(), which falls back on the
    // defaults.
    QFile nuevo(archivo_);
    if (!nuevo.exists()) nuevo.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    nuevo.close();
    cargar();
}

// Defined here because destroying the unique_ptr members needs the complete types, which the
// header only declares.
Config::~Config() = default;

Ajustes Config::valores() const {
    std::lock_guard lock(mutex_);
    return valores_;
}

void Config::set_valores(const Ajustes& nuevos, bool credenciales) {
    std::lock_guard lock(mutex_);
    Ajustes a = nuevos;
    if (!credenciales) {
        for (const Campo& c : CAMPOS) {
            if (!c.credencial) continue;
            const auto m = std::get<QString Ajustes::*>(c.miembro);
            // The held credential replaces the incoming one under the same lock as the assignment
            // below, so a copy taken before credenciales() ran cannot undo what it read.
            a.*m = valores_.*m;
        }
    }
    valores_ = std::move(a);
}

bool Config::almacen_disponible() const {
    return almacen_->disponible();
}

// The caller holds almacen_mutex_. en_almacen collects what the store is now known to hold, so
// that guardar_credenciales() can skip equal values; a key absent from it is unknown and will be
// written.
bool Config::leer_credenciales(IniDocumento& doc, Ajustes& a, QMap<QString, QString>& en_almacen) {
    // A credential still in the file leaves it only once the store holds it; without a
    // store it stays there, the only copy, and is used from memory. The store is asked
    // with no lock held: it answers through the event loop, which may call back in here.
    bool reescribir = false;
    for (const Campo& c : CAMPOS) {
        if (!c.credencial) continue;
        const QString seccion = texto(c.seccion);
        const QString clave = texto(c.clave);
        QString& valor = a.*std::get<QString Ajustes::*>(c.miembro);
        const std::optional<QString> en_archivo = doc.valor(seccion, clave);
        // An empty value in the file holds nothing and must not wipe a stored one.
        const bool en_claro = en_archivo && !en_archivo->isEmpty();
        // The order matters: the key leaves the document only after the store accepted the value.
        // If the store refuses, the next branch uses the file's value and records nothing in
        // en_almacen.
        if (en_claro && almacen_->disponible() && almacen_->escribir(clave, *en_archivo)) {
            doc.quitar(seccion, clave);
            reescribir = true;
            valor = *en_archivo;
            en_almacen[clave] = valor;
        } else if (en_claro) {
            valor = *en_archivo;
        } else {
            // quitar() stands first so that it runs even when reescribir is already true.
            if (en_archivo) reescribir = doc.quitar(seccion, clave) || reescribir;
            if (const auto guardado = almacen_->leer(clave)) {
                valor = *guardado;
                en_almacen[clave] = valor;
            } else if (almacen_->disponible()) {
                // A store that answers but has no value is recorded as holding an empty one, so a
                // later save of an empty credential costs no write.
                en_almacen[clave] = QString();
            }
        }
    }
    return reescribir;
}

bool Config::credenciales_en_claro() const {
    std::lock_guard lock(documento_mutex_);
    for (const Campo& c : CAMPOS) {
        if (!c.credencial) continue;
        const auto v = documento_->valor(texto(c.seccion), texto(c.clave));
        if (v && !v->isEmpty()) return true;
    }
    return false;
}

bool Config::credenciales() {
    std::lock_guard turno(almacen_mutex_);
    // Checked with the lock held: a second caller waits for the first to finish, then finds the
    // flag set and leaves.
    if (credenciales_leidas_) return false;
    IniDocumento doc;
    {
        std::lock_guard lock(documento_mutex_);
        // Works on a copy so that documento_mutex_ is free while the store answers, and the savers
        // need not wait for it.
        doc = *documento_;
    }
    Ajustes a = valores();
    QMap<QString, QString> en_almacen;
    const bool reescribir = leer_credenciales(doc, a, en_almacen);
    {
        std::lock_guard lock(mutex_);
        // Only the credentials are copied back. Other settings may have changed while the store
        // was answering, and assigning the whole of a would undo that.
        for (const Campo& c : CAMPOS) {
            if (!c.credencial) continue;
            const auto m = std::get<QString Ajustes::*>(c.miembro);
            valores_.*m = a.*m;
        }
    }
    credenciales_leidas_ = true;
    std::lock_guard lock(documento_mutex_);
    en_almacen_ = std::move(en_almacen);
    if (reescribir) {
        // Only the keys that moved to the store leave the document kept since.
        for (const Campo& c : CAMPOS) {
            // The removals are repeated on the live document instead of replacing it with doc,
            // which would drop changes made since the copy.
            if (c.credencial && !doc.valor(texto(c.seccion), texto(c.clave)))
                documento_->quitar(texto(c.seccion), texto(c.clave));
        }
        if (legible_) documento_->escribir(archivo_);
    }
    return true;
}

void Config::cargar() {
    // A file that cannot be read reads as empty: every setting takes its default.
    std::optional<IniDocumento> leido = IniDocumento::leer(archivo_);
    // A missing file counts as readable, so a save may create it; one that exists but could not be
    // read blocks every write to it.
    const bool legible = leido.has_value() || !QFile::exists(archivo_);
    IniDocumento doc = std::move(leido).value_or(IniDocumento());
    // Starts from the defaults and not from valores_, so on a reload a key that is gone from the
    // file returns to its default.
    Ajustes a;
    for (const Campo& c : CAMPOS) {
        if (c.credencial) continue;
        if (const auto v = doc.valor(texto(c.seccion), texto(c.clave)))
            leer_campo(a, c.miembro, *v);
    }

    QMap<QString, QString> en_almacen;
    bool reescribir = false;
    const bool al_cargar = cuando_ == Credenciales_::al_cargar;
    // Under al_pedirlas a reload clears the flag, so the next credenciales() asks the store again.
    credenciales_leidas_ = al_cargar;
    if (al_cargar) {
        std::lock_guard turno(almacen_mutex_);
        reescribir = leer_credenciales(doc, a, en_almacen);
    } else {
        for (const Campo& c : CAMPOS) {
            if (!c.credencial) continue;
            if (const auto v = doc.valor(texto(c.seccion), texto(c.clave)); v && !v->isEmpty())
                a.*std::get<QString Ajustes::*>(c.miembro) = *v;
        }
    }

    a.wine = doc.valor(DEFAULTS, QStringLiteral("wine")).value_or(QStringLiteral("0"));
    a.alarmas = nombres(doc.valor(AUTO, QStringLiteral("alarms")).value_or(QString()));
    a.scan_rooms = nombres(doc.valor(SCAN, QStringLiteral("rooms")).value_or(QString()));
    a.ventana = doc.valor(UI, VENTANA).value_or(QString());
    for (const QString& tabla : doc.claves(UI)) {
        if (tabla == VENTANA) continue;
        QList<int> anchos;
        for (const QString& item : lista(*doc.valor(UI, tabla))) {
            // entero() would accept a sign, so it is ruled out first: "120,-5,80" gives 120 and
            // 80. entero() still drops a number too large for an int.
            if (!solo_cifras(item)) continue;  // no sign, no space
            if (const auto n = entero(item)) anchos << *n;
        }
        a.columnas.insert(tabla, anchos);
    }

    {
        std::lock_guard lock(mutex_);
        valores_ = std::move(a);
    }
    std::lock_guard lock(documento_mutex_);
    *documento_ = std::move(doc);
    en_almacen_ = std::move(en_almacen);
    legible_ = legible;
    if (reescribir && legible_) documento_->escribir(archivo_);
}

// cambios runs with documento_mutex_ held, so it must not call anything that locks it again. When
// the file was unreadable the change stays in the document and the result is false.
bool Config::escribir(const std::function<void(IniDocumento&)>& cambios) {
    std::lock_guard lock(documento_mutex_);
    documento_->asegurar_secciones(SECCIONES);
    cambios(*documento_);
    return legible_ && documento_->escribir(archivo_);
}

Config::Guardado Config::guardar() {
    const Ajustes a = valores();
    const bool escrito = escribir([&](IniDocumento& doc) {
        for (const Campo& c : CAMPOS) {
            // Credentials are passed over, so one still waiting in the file for the store is
            // neither changed nor lost by this save.
            if (!c.credencial)
                doc.poner(texto(c.seccion), texto(c.clave), escribir_campo(a, c.miembro));
        }
    });

    return {escrito, true};
}

bool Config::guardar_credenciales() {
    // Only what changed goes to the store: every write is a round trip to it. Without a
    // store the values stay in memory for this run.
    std::lock_guard turno(almacen_mutex_);
    // Before the credentials are read, memory may hold blanks, and saving them would overwrite
    // what the store has.
    if (!credenciales_leidas_ || !almacen_->disponible()) return true;
    const Ajustes a = valores();
    bool guardados = true;
    for (const Campo& c : CAMPOS) {
        if (!c.credencial) continue;
        const QString clave = texto(c.clave);
        const QString valor = escribir_campo(a, c.miembro);
        {
            std::lock_guard lock(documento_mutex_);
            // contains() is needed because value() returns an empty string for an unknown key,
            // which would pass for a stored empty credential.
            if (en_almacen_.contains(clave) && en_almacen_.value(clave) == valor) continue;
        }
        if (almacen_->escribir(clave, valor)) {
            std::lock_guard lock(documento_mutex_);
            // Recorded only after the store accepted it, so a refused value is offered again on
            // the next save while the loop goes on with the rest.
            en_almacen_[clave] = valor;
        } else {
            guardados = false;
        }
    }
    return guardados;
}

// Memory changes first and keeps the new list even if the write fails. The items are joined as
// given; nombres() trims them on the next load.
bool Config::guardar_alarmas(const QStringList& lista) {
    set(&Ajustes::alarmas, lista);
    return escribir(
        [&](IniDocumento& doc) { doc.poner(AUTO, QStringLiteral("alarms"), lista.join(u',')); });
}

bool Config::guardar_scan(const QStringList& lista) {
    set(&Ajustes::scan_rooms, lista);
    return escribir(
        [&](IniDocumento& doc) { doc.poner(SCAN, QStringLiteral("rooms"), lista.join(u',')); });
}

bool Config::guardar_ui(const QMap<QString, QList<int>>& columnas, const QString& ventana) {
    {
        std::lock_guard lock(mutex_);
        // Inserted table by table, so the widths of tables not in columnas remain, both here and
        // in the document below.
        for (auto it = columnas.begin(); it != columnas.end(); ++it) {
            if (it.key() != VENTANA) valores_.columnas.insert(it.key(), it.value());
        }
        valores_.ventana = ventana;
    }
    return escribir([&](IniDocumento& doc) {
        for (auto it = columnas.begin(); it != columnas.end(); ++it) {
            if (it.key() != VENTANA) doc.poner(UI, it.key(), unir(it.value()));
        }
        doc.poner(UI, VENTANA, ventana);
    });
}
