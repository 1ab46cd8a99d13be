// The POSIX calls that Linux and macOS share.
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <string>
#include <vector>

#include "core/plataforma/plataforma.h"

namespace plataforma {
namespace {

// Only async-signal-safe calls from here on: the forked copy of a threaded process.
[[noreturn]] void fallar(int tubo) {
    const int err = errno;
    [[maybe_unused]] ssize_t n = ::write(tubo, &err, sizeof err);
    ::_exit(127);
}

[[noreturn]] void en_el_nieto(int tubo, const char* programa, char* const* argv, char* const* envp,
                              const char* carpeta) {
    if (::setsid() < 0) fallar(tubo);
    sigset_t ninguna;
    sigemptyset(&ninguna);
    ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
    struct sigaction defecto {};
    defecto.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &defecto, nullptr);

    const int nulo = ::open("/dev/null", O_RDWR);
    if (nulo < 0) fallar(tubo);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::dup2(nulo, fd) < 0) fallar(tubo);
    }
    if (nulo > 2) ::close(nulo);
    if (::chdir(carpeta) < 0) fallar(tubo);
        // Descriptors opened by other threads or libraries without close-on-exec (sockets,
        // files) must not reach the new program; the error pipe already has the flag.
#ifdef SYS_close_range
    ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
#endif
    ::execve(programa, argv, envp);
    fallar(tubo);
}

std::string local(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

std::vector<char*> punteros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    p.reserve(textos.size() + 1);
    for (std::string& t : textos) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

bool a_disco(int fd) {
    return ::fsync(fd) == 0;
}

QByteArray ruta_para_c(const QString& ruta) {
    return QFile::encodeName(ruta);
}

QStringList rutas_que_casan(const char* patron) {
    QStringList rutas;
    glob_t encontradas{};
    if (glob(patron, 0, nullptr, &encontradas) == 0) {
        for (std::size_t i = 0; i < encontradas.gl_pathc; ++i) {
            rutas << QFile::decodeName(encontradas.gl_pathv[i]);
        }
    }
    globfree(&encontradas);
    return rutas;
}

bool iniciar_separado(const QString& archivo, const QStringList& argumentos, const QString& carpeta,
                      const QProcessEnvironment& entorno) {
    // Everything the forked copies use is made before forking: they may not allocate.
    const std::string programa = local(archivo);
    const std::string dir = local(carpeta);
    std::vector<std::string> args{programa};
    for (const QString& a : argumentos) args.push_back(local(a));
    std::vector<std::string> vars;
    for (const QString& v : entorno.toStringList()) vars.push_back(local(v));
    std::vector<char*> argv = punteros(args);
    std::vector<char*> envp = punteros(vars);

    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) < 0) return false;
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        // The intermediate child ends at once, so the program is adopted by init and never
        // becomes a zombie of ours.
        ::close(tubo[0]);
        const pid_t nieto = ::fork();
        if (nieto < 0) fallar(tubo[1]);
        if (nieto > 0) ::_exit(0);
        en_el_nieto(tubo[1], programa.c_str(), argv.data(), envp.data(), dir.c_str());
    }
    ::close(tubo[1]);
    bool ok = hijo > 0;
    if (ok) {
        int estado = 0;
        while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
        }
        // The pipe closes at exec (close-on-exec) or carries the errno of the failure.
        int err = 0;
        ssize_t n;
        while ((n = ::read(tubo[0], &err, sizeof err)) < 0 && errno == EINTR) {
        }
        ok = n == 0 && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    }
    ::close(tubo[0]);
    return ok;
}

}  // namespace plataforma
