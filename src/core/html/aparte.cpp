#include "core/html/aparte.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace html {
namespace {

using Reloj = std::chrono::steady_clock;

// The parser's memory for a real page is some 60 times its size; a page that needs far
// more is one built to exhaust memory.
std::size_t tam_arena(const QByteArray& html) {
    constexpr std::size_t MAXIMO = std::size_t(1) << 30;
    return std::min(MAXIMO, std::size_t(html.size()) * 128 + (std::size_t(32) << 20));
}

// What the child writes back is a part of the page's text; a NUL turns into 3 bytes.
qsizetype tam_salida(const QByteArray& html) {
    return 4 * html.size() + 4096;
}

// All of the parser's memory, reserved before the copy: in the child the heap's lock may be
// held by a thread that does not exist there. Nothing is given back; the memory goes with
// the child.
class Arena {
public:
    explicit Arena(std::size_t tam)
        : tam_(tam),
          base_(::mmap(nullptr, tam, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
    ~Arena() {
        if (base_ != MAP_FAILED) ::munmap(base_, tam_);
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    explicit operator bool() const { return base_ != MAP_FAILED; }

    static void* pedir(void* arena, std::size_t n) {
        auto* a = static_cast<Arena*>(arena);
        const std::size_t inicio = (a->usado_ + 15) & ~std::size_t(15);
        // The parser does not check for a null answer.
        if (n > a->tam_ || inicio > a->tam_ - n) ::syscall(SYS_exit_group, 3);
        a->usado_ = inicio + n;
        return static_cast<char*>(a->base_) + inicio;
    }
    static void soltar(void*, void*) {}

private:
    std::size_t tam_;
    void* base_;
    std::size_t usado_ = 0;
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { cerrar(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }
    void cerrar() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The child until it is reaped: one that is still running when the reading gives up is
// killed.
class Hijo {
public:
    explicit Hijo(pid_t pid) : pid_(pid) {}
    ~Hijo() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            esperar();
        }
    }
    Hijo(const Hijo&) = delete;
    Hijo& operator=(const Hijo&) = delete;

    // True when it ended by itself with success.
    bool esperar() {
        int estado = 0;
        pid_t r;
        while ((r = ::waitpid(pid_, &estado, 0)) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return r > 0 && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    }

private:
    pid_t pid_;
};

// Only async-signal-safe calls, the parser and the reader from here on. The end bypasses
// exit handlers and the sanitizers' checks at exit, which belong to the program.
[[noreturn]] void en_el_hijo(pid_t padre, int fd, Arena& arena, const QByteArray& html,
                             Lector leer) {
    // Gone with the thread that waits for it, whatever ends that thread.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != padre) ::syscall(SYS_exit_group, 1);
    struct sigaction defecto {};
    defecto.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::sigaction(s, &defecto, nullptr);
#ifdef SYS_close_range
    // No descriptor of the program but the pipe and the standard ones stays open here: the
    // end of another reading's pipe kept open would hold that reading until this one ends.
    if (fd > 3) ::syscall(SYS_close_range, 3U, unsigned(fd - 1), 0U);
    ::syscall(SYS_close_range, unsigned(fd + 1), ~0U, 0U);
#endif

    GumboOptions opciones = kGumboDefaultOptions;
    opciones.allocator = &Arena::pedir;
    opciones.deallocator = &Arena::soltar;
    opciones.userdata = &arena;
    opciones.max_errors = 0;  // the errors are not read: no memory for them
    const GumboOutput* arbol =
        gumbo_parse_with_options(&opciones, html.constData(), std::size_t(html.size()));
    Salida salida(fd);
    leer(*arbol, salida);
    ::syscall(SYS_exit_group, salida.vaciar() ? 0 : 2);
    __builtin_unreachable();
}

}  // namespace

void Salida::escribir(const char* datos, std::size_t n) {
    while (n > 0 && bien_) {
        if (lleno_ == sizeof buffer_ && !vaciar()) return;
        const std::size_t parte = std::min(n, sizeof buffer_ - lleno_);
        std::memcpy(buffer_ + lleno_, datos, parte);
        lleno_ += parte;
        datos += parte;
        n -= parte;
    }
}

void Salida::escribir(const char* texto) {
    escribir(texto, std::strlen(texto));
}

bool Salida::vaciar() {
    const char* p = buffer_;
    while (bien_ && p != buffer_ + lleno_) {
        const ssize_t n = ::write(fd_, p, std::size_t(buffer_ + lleno_ - p));
        if (n > 0) {
            p += n;
        } else if (n < 0 && errno != EINTR) {
            bien_ = false;
        }
    }
    lleno_ = 0;
    return bien_;
}

std::optional<QByteArray> leer_aparte(const QByteArray& html, Lector leer,
                                      std::chrono::milliseconds limite) {
    const auto fin = Reloj::now() + limite;
    Arena arena(tam_arena(html));
    if (!arena) return std::nullopt;
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) < 0) return std::nullopt;
    Descriptor lectura(tubo[0]);
    Descriptor escritura(tubo[1]);
    const pid_t padre = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) en_el_hijo(padre, escritura.fd(), arena, html, leer);
    Hijo hijo(pid);
    // Only the child holds the writing end now: its end is the end of the pipe.
    escritura.cerrar();

    QByteArray leido;
    const qsizetype maximo = tam_salida(html);
    for (;;) {
        const auto resto = std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now()).count();
        if (resto <= 0) return std::nullopt;
        pollfd p{lectura.fd(), POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(resto, INT_MAX)));
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (r <= 0) continue;
        char trozo[65536];
        const ssize_t n = ::read(lectura.fd(), trozo, sizeof trozo);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        if (leido.size() + n > maximo) return std::nullopt;
        leido.append(trozo, n);
    }
    if (!hijo.esperar()) return std::nullopt;
    return leido;
}

}  // namespace html
