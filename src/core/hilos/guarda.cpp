/*
 * Records each use in progress by its thread's id, under one mutex, so that closing can wait for
 * other threads' uses and pass over its own.
 */
#include "core/hilos/guarda.h"

#include <algorithm>

bool Guarda::entrar() {
    std::lock_guard lock(mutex_);
    if (cerrada_) return false;
    dentro_.push_back(std::this_thread::get_id());
    return true;
}

void Guarda::salir() {
    {
        std::lock_guard lock(mutex_);
        dentro_.erase(std::find(dentro_.begin(), dentro_.end(), std::this_thread::get_id()));
    }
    cv_.notify_all();
}

void Guarda::cerrar() {
    std::unique_lock lock(mutex_);
    // Set before the wait releases the mutex: entrar() then refuses newcomers, so the list can
    // only shrink.
    cerrada_ = true;
    const auto yo = std::this_thread::get_id();
    cv_.wait(lock, [&] {
        return std::all_of(dentro_.begin(), dentro_.end(), [&](auto id) { return id == yo; });
    });
}

bool Guarda::cerrada() const {
    std::lock_guard lock(mutex_);
    return cerrada_;
}
