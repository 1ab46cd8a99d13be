/*
 * Starts a child with fork and execve, watches it with waitpid and stops it. Whatever allocates
 * memory is prepared before the fork, since the owning process may have other threads. pid_,
 * recogido_ and estado_ carry the child's state: once it is reaped, recogido_ stops further
 * signals and waits on a pid the system may have given to another process.
 */
#include "support/pulse/proceso.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace pulse_prueba {

namespace {

// The pointers lead into the strings of textos, which must stay alive and unchanged until execve.
// The closing null marks the end of the array.
std::vector<char*> punteros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    for (auto& t : textos) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// The program's path from PATH in `entorno`, found before forking.
std::string buscar(const std::string& programa, const std::vector<std::string>& entorno) {
    if (programa.find('/') != std::string::npos) return programa;
    std::string rutas = "/usr/local/bin:/usr/bin:/bin";
    // The last PATH entry wins; without one, the default folders above are searched.
    for (const auto& v : entorno)
        if (v.rfind("PATH=", 0) == 0) rutas = v.substr(5);
    std::size_t desde = 0;
    while (desde <= rutas.size()) {
        // The last folder has no colon after it, so npos is cut to the length. "/usr/bin:/bin"
        // tries "/usr/bin/parec", then "/bin/parec", and desde then passes the end.
        const std::size_t hasta = std::min(rutas.find(':', desde), rutas.size());
        const std::string candidato = rutas.substr(desde, hasta - desde) + "/" + programa;
        if (::access(candidato.c_str(), X_OK) == 0) return candidato;
        desde = hasta + 1;
    }
    return {};
}

}  // namespace

Proceso::Proceso(const std::vector<std::string>& argv, const std::vector<std::string>& entorno,
                 const Salidas& salidas) {
    if (argv.empty()) {
        error_ = "no program";
        return;
    }
    const std::string ruta = buscar(argv.front(), entorno);
    if (ruta.empty()) {
        error_ = argv.front() + ": not found";
        return;
    }
    // Copies, because execve takes pointers to non-const characters.
    std::vector<std::string> args = argv, env = entorno;
    std::vector<char*> pargs = punteros(args), penv = punteros(env);
    // Close-on-exec keeps these descriptors out of the new program; the copies dup2 makes on 0, 1
    // and 2 do not inherit the flag.
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int errores = salidas.stderr_archivo.empty()
                            ? -1
                            : ::open(salidas.stderr_archivo.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t padre = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no signal would ever come, so the child
        // checks that its parent is still the same.
        if (::getppid() != padre) ::_exit(127);
        ::setpgid(0, 0);
        ::dup2(nulo, STDIN_FILENO);
        ::dup2(salidas.stdout_fd >= 0 ? salidas.stdout_fd : nulo, STDOUT_FILENO);
        ::dup2(errores >= 0 ? errores : nulo, STDERR_FILENO);
        ::execve(ruta.c_str(), pargs.data(), penv.data());
        ::_exit(127);
    }
    if (nulo >= 0) ::close(nulo);
    if (errores >= 0) ::close(errores);
    if (pid < 0) {
        error_ = std::strerror(errno);
        return;
    }
    // A failed execve does not show here: pid_ is set, and the child ends with status 127.
    pid_ = pid;
}

Proceso::~Proceso() {
    terminar();
}

bool Proceso::vivo() {
    if (pid_ <= 0 || recogido_) return false;
    int estado = 0;
    // Asking also reaps: a child found ended leaves its status in estado_ for terminar to return.
    const pid_t r = ::waitpid(pid_, &estado, WNOHANG);
    if (r == pid_) {
        recogido_ = true;
        estado_ = estado;
        return false;
    }
    return r == 0;
}

int Proceso::terminar(std::chrono::milliseconds gracia) {
    if (pid_ <= 0) return -1;
    if (!recogido_) {
        ::kill(pid_, SIGTERM);
        const auto fin = std::chrono::steady_clock::now() + gracia;
        // vivo reaps the child as soon as it ends, so a quick exit does not use up the whole grace
        // period.
        while (vivo() && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!recogido_) {
            ::kill(pid_, SIGKILL);
            int estado = 0;
            // SIGKILL cannot be ignored, so this wait can block; only an interruption by a signal
            // repeats it.
            while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
            }
            recogido_ = true;
            estado_ = estado;
        }
    }
    // Calling again returns the status kept from the first time.
    return estado_;
}

}  // namespace pulse_prueba
