#pragma once
// A stop flag that can be waited on with a time-out: the threads' "event".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class Parada {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            puesta_.store(true);
        }
        cv_.notify_all();
    }
    bool is_set() const { return puesta_.load(); }

    // Waits until set or until the time passes; true when set.
    template <class Rep, class Period>
    bool wait(std::chrono::duration<Rep, Period> espera) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, espera, [this] { return puesta_.load(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> puesta_{false};
};

using ParadaPtr = std::shared_ptr<Parada>;
