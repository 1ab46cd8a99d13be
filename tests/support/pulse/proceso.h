#pragma once
// A child program that never outlives its owner: stopped and reaped on destruction, and
// killed by the system if the owning process dies first (the owning thread, strictly: start
// it from a thread that lives as long as you need the child).
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pulse_prueba {

class Proceso {
public:
    struct Salidas {
        int stdout_fd = -1;          // -1: /dev/null
        std::string stderr_archivo;  // empty: /dev/null
    };
    // Runs `argv[0]` (searched in PATH) with exactly the environment `entorno`. A pid of 0
    // and `error` set when it could not be started.
    Proceso(const std::vector<std::string>& argv, const std::vector<std::string>& entorno,
            const Salidas& salidas);
    ~Proceso();
    Proceso(const Proceso&) = delete;
    Proceso& operator=(const Proceso&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& error() const { return error_; }
    bool vivo();
    // SIGTERM, then SIGKILL after `gracia`; reaps the child. Returns its exit status as
    // waitpid gives it, or -1 when it was not running.
    int terminar(std::chrono::milliseconds gracia = std::chrono::milliseconds(2000));

private:
    pid_t pid_ = 0;
    bool recogido_ = false;
    int estado_ = -1;
    std::string error_;
};

}  // namespace pulse_prueba
