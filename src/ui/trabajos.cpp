#include "ui/trabajos.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

std::shared_ptr<Trabajos> Trabajos::crear() {
    return std::shared_ptr<Trabajos>(new Trabajos());
}

bool Trabajos::lanzar(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (parada_.is_set()) return false;
        ++activos_;
    }
    try {
        // The thread holds its own share of this object, which may outlive main.
        std::thread([self = shared_from_this(), job = std::move(job)]() mutable {
            try {
                // Released before fin(): after it main may be tearing the process down.
                auto propio = std::move(job);
                propio();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Background job failed: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Background job failed\n");
            }
            self->fin();
        }).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "Background job not started: %s\n", e.what());
        fin();
        return false;
    }
    return true;
}

void Trabajos::fin() {
    {
        std::lock_guard lock(mutex_);
        --activos_;
    }
    cv_.notify_all();
}

bool Trabajos::terminar(std::chrono::milliseconds espera) {
    std::unique_lock lock(mutex_);
    parada_.set();
    return cv_.wait_for(lock, espera, [this] { return activos_ == 0; });
}

int Trabajos::activos() const {
    std::lock_guard lock(mutex_);
    return activos_;
}

Trabajos& trabajos() {
    // Never destroyed: a job may start another one while the process is ending.
    static const auto* proceso = new std::shared_ptr<Trabajos>(Trabajos::crear());
    return **proceso;
}
