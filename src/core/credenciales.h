#pragma once
// Where the three credentials live: the platform's credential store, or memory only.
#include <QString>
#include <memory>
#include <optional>

class Credenciales {
public:
    virtual ~Credenciales() = default;
    // The stored value; nothing when there is no entry or no store answered.
    virtual std::optional<QString> leer(const QString& clave) = 0;
    // True once the store confirmed the write.
    virtual bool escribir(const QString& clave, const QString& valor) = 0;
    // False when no store answered (no session bus, no keyring).
    virtual bool disponible() const = 0;
};

// The platform's store (Secret Service, Keychain, Credential Manager) through QtKeychain.
// Its calls wait for the store's answer: make them on a worker, never on the interface
// thread. The jobs run on a thread of the store's own while a QCoreApplication exists;
// without one, without a session bus, and after an error or a time-out of a few seconds,
// it reports itself missing for the rest of the run.
std::unique_ptr<Credenciales> credenciales_del_sistema();

// Whether a session bus can be reached without starting one. Where none runs, D-Bus
// clients start their own (dbus-launch), which outlives the program.
bool hay_bus_de_sesion();
// Call first thing in main, before any thread: where no session bus runs, points this
// process's D-Bus clients at an address that fails at once, so that none starts a bus that
// would be left behind.
void sin_bus_automatico();
// Memory only, for this run: nothing is written anywhere. It confirms every write, as a
// working store does (for tests and tools).
std::unique_ptr<Credenciales> credenciales_en_memoria();
