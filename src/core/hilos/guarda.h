#pragma once
// The one guard against a callback after close. Whatever an owner lends its threads (an
// Emit, the settings, the radio) is used inside a Guarda::Uso; once cerrar() has returned,
// no use is running and none begins. A thread that closes from inside a use of its own (a
// handler that ends the owner) is not waited for: its own uses end as it unwinds.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class Guarda {
public:
    class Uso {
    public:
        explicit Uso(Guarda& g) : g_(g), dentro_(g.entrar()) {}
        ~Uso() {
            if (dentro_) g_.salir();
        }
        Uso(const Uso&) = delete;
        Uso& operator=(const Uso&) = delete;
        // False once closed: the use must not touch what the guard keeps.
        explicit operator bool() const { return dentro_; }

    private:
        Guarda& g_;
        bool dentro_;
    };

    Guarda() = default;
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;

    // Refuses new uses and waits for those of other threads.
    void cerrar();
    bool cerrada() const;

private:
    bool entrar();
    void salir();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool cerrada_ = false;
    std::vector<std::thread::id> dentro_;  // one entry per use in progress, nested ones too
};
