#pragma once
// The platform's credential store for real, kept inside a test: a session bus of its own on
// which nothing is started on demand (so nothing escapes the test), and gnome-keyring on it
// with a login keyring made and unlocked with a throwaway password.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>

namespace prueba {

inline constexpr int ESPERA_MS = 60'000;

// A program started by the test and stopped when the test ends, whatever happens.
struct Proceso {
    QProcess p;
    Proceso() = default;
    Proceso(const Proceso&) = delete;
    Proceso& operator=(const Proceso&) = delete;
    ~Proceso();
};

// The first of `programas` that is not installed; empty when all are.
QString falta(std::initializer_list<const char*> programas);

// A home, a data folder and a runtime folder of its own under `dir` (no bus socket in it).
void aislar(QProcessEnvironment& env, const QTemporaryDir& dir);

// Starts the bus, configured in `dir` and listening there; its address, empty when it did
// not start. `servicios`: a folder of services it may start, none when empty.
QString iniciar_bus(Proceso& bus, const QTemporaryDir& dir, const QProcessEnvironment& env,
                    const QString& servicios = {});

// What dbus-send prints for a call on the session bus of `env`.
QString preguntar_bus(const QProcessEnvironment& env, const QStringList& argumentos);
bool nombre_en_el_bus(const QProcessEnvironment& env, const QString& nombre);

// Starts the keyring (its secret service only) on the bus of `env`; true once it owns
// org.freedesktop.secrets there.
bool iniciar_llavero(Proceso& llavero, const QProcessEnvironment& env);

// Both: a bus in `dir` with the keyring on it, and `env` pointed at that bus. Empty when
// they run, else what failed.
QString iniciar_bus_con_llavero(Proceso& bus, Proceso& llavero, const QTemporaryDir& dir,
                                QProcessEnvironment& env);

}  // namespace prueba
