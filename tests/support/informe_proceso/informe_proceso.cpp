// Writes how this process was started to the file named by INFORME_PROCESO, one fact per
// line: pid=, sid=, pgid=, cwd=, fd=<n>:<target>, tty=yes|no, arg=, env=. The file appears
// whole (written beside, then renamed).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// readlink() writes no terminating NUL, so the text is built from the length it returns. A link
// that cannot be read gives "?".
std::string destino_de(const std::string& enlace) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(enlace.c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string("?") : std::string(buf, size_t(n));
}

}  // namespace

// Exits with 2 when INFORME_PROCESO is unset or empty, 3 when the report cannot be written or
// renamed, and 0 once it is in place.
int main(int argc, char** argv) {
    const char* salida = std::getenv("INFORME_PROCESO");
    if (!salida || !*salida) return 2;

    std::string texto;
    texto += "pid=" + std::to_string(getpid()) + "\n";
    texto += "sid=" + std::to_string(getsid(0)) + "\n";
    texto += "pgid=" + std::to_string(getpgrp()) + "\n";
    char cwd[PATH_MAX];
    texto += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            // Skips "." and "..", and the descriptor that opendir() itself holds, which would
            // otherwise be reported as if the process had been started with it.
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == dirfd(d)) continue;
            texto += std::string("fd=") + e->d_name + ":" +
                     destino_de(std::string("/proc/self/fd/") + e->d_name) + "\n";
        }
        closedir(d);
    }
    // Opening /dev/tty works only with a controlling terminal. It comes after the descriptor list
    // so that this one is not in it.
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
    texto += std::string("tty=") + (tty >= 0 ? "yes" : "no") + "\n";
    if (tty >= 0) close(tty);
    for (int i = 1; i < argc; ++i) texto += std::string("arg=") + argv[i] + "\n";
    for (char** e = environ; *e; ++e) texto += std::string("env=") + *e + "\n";

    const std::string tmp = std::string(salida) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 3;
    const bool ok = std::fwrite(texto.data(), 1, texto.size(), f) == texto.size();
    // fclose() flushes what is still buffered, so its failure counts as a failed write too.
    if (std::fclose(f) != 0 || !ok) return 3;
    return std::rename(tmp.c_str(), salida) == 0 ? 0 : 3;
}
