#include "core/hilos/trabajos.h"

#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "core/diagnostico.h"

std::shared_ptr<Trabajos> Trabajos::crear() {
    return std::shared_ptr<Trabajos>(new Trabajos());
}

Trabajos::~Trabajos() {
    for (auto& [id, hilo] : hilos_) hilo.detach();
}

bool Trabajos::lanzar(std::function<void()> job) {
    recoger();
    std::lock_guard lock(mutex_);
    if (parada_.is_set()) return false;
    const std::uint64_t id = siguiente_++;
    try {
        // The thread holds its own share of this object, which may outlive main.
        hilos_.emplace(id, std::thread(&Trabajos::correr, shared_from_this(), id, std::move(job)));
    } catch (const std::system_error& e) {
        qCWarning(log_hilos, "Background job not started: %s", e.what());
        return false;
    }
    ++activos_;
    return true;
}

void Trabajos::correr(const std::shared_ptr<Trabajos>& self, std::uint64_t id,
                      std::function<void()> job) {
    try {
        // Released before fin(): after it main may be tearing the process down.
        auto propio = std::move(job);
        propio();
    } catch (const std::exception& e) {
        qCWarning(log_hilos, "Background job failed: %s", e.what());
    } catch (...) {
        qCWarning(log_hilos, "Background job failed");
    }
    self->fin(id);
}

void Trabajos::fin(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        --activos_;
        hechos_.push_back(id);
    }
    cv_.notify_all();
}

void Trabajos::recoger() {
    std::vector<std::thread> listos;
    {
        std::lock_guard lock(mutex_);
        for (const std::uint64_t id : hechos_) {
            if (const auto it = hilos_.find(id); it != hilos_.end()) {
                listos.push_back(std::move(it->second));
                hilos_.erase(it);
            }
        }
        hechos_.clear();
    }
    // Each has returned from its job; only its own ending is left.
    for (std::thread& t : listos) t.join();
}

bool Trabajos::terminar(std::chrono::milliseconds espera) {
    {
        std::unique_lock lock(mutex_);
        parada_.set();
        if (!cv_.wait_for(lock, espera, [this] { return activos_ == 0; })) return false;
    }
    recoger();
    return true;
}

int Trabajos::activos() const {
    std::lock_guard lock(mutex_);
    return activos_;
}

Trabajos& trabajos() {
    // Never destroyed: a job may start another one while the process is ending.
    static const auto* proceso = [] {
        const auto* p = new std::shared_ptr<Trabajos>(Trabajos::crear());
        // An exit without terminar() (a tool, a test) still joins what has finished.
        std::atexit([] { trabajos().recoger(); });
        return p;
    }();
    return **proceso;
}
