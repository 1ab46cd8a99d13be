// The headless link receiving a continuous over: 50 frames a second for 30 seconds from
// the test master, with the gain control on and playback to a test ALSA device. Reports
// the link process's CPU use over the over and its peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "master_prueba.h"
#include "support/alsa/configuracion_alsa.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// utime + stime of a process, in seconds.
double cpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    std::getline(stat, linea);
    std::istringstream campos(linea.substr(linea.rfind(')') + 2));
    std::string campo;
    long utime = 0, stime = 0;
    for (int i = 3; campos >> campo; ++i) {
        if (i == 14) utime = std::stol(campo);
        if (i == 15) {
            stime = std::stol(campo);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/<pid>/status such as VmHWM, in MB.
double memoria(pid_t pid, const std::string& clave) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linea;
    while (std::getline(status, linea)) {
        if (linea.rfind(clave + ":", 0) == 0)
            return std::stod(linea.substr(clave.size() + 1)) / 1024.0;
    }
    return 0;
}

void BM_EnlaceRecibeUnOverContinuo(benchmark::State& state) {
    QTemporaryDir dir;
    alsa_prueba::Configuracion alsa(dir.path());
    alsa.usar({});
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.0.1.200");
    master_prueba::MasterPrueba master(o);
    if (!master.activo()) {
        state.SkipWithError("cannot bind the test master");
        return;
    }
    const QString ini = dir.filePath("config.ini");
    {
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write("[DEFAULTS]\nmyCall = LU1BEN\nmaster = 127.0.1.200\nagc = 1\nbeep = 1\n");
    }
    const QByteArray programa = QFile::encodeName(
        QFileInfo(QFile::symLinkTarget("/proc/self/exe")).dir().filePath("dravik-link"));
    const QByteArray ruta_ini = QFile::encodeName(ini);
    const auto frames = master_prueba::frames_de_tono(440, 30000ms, 0.2);

    for (auto _ : state) {
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(programa.constData()), const_cast<char*>("-c"),
                        const_cast<char*>(ruta_ini.constData()), const_cast<char*>("SALA"),
                        nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, programa.constData(), &acciones, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start dravik-link");
            return;
        }
        posix_spawn_file_actions_destroy(&acciones);
        if (!master.esperar_estacion(30s)) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            state.SkipWithError("the link never logged in");
            return;
        }
        const double cpu_antes = cpu(pid);
        const auto inicio = std::chrono::steady_clock::now();
        master.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 9, frames});
        std::this_thread::sleep_for(1s);  // the channel goes idle
        const double segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        const double cpu_over = cpu(pid) - cpu_antes;
        state.counters["cpu_percent"] = 100.0 * cpu_over / segundos;
        state.counters["peak_rss_MB"] = memoria(pid, "VmHWM");
        state.counters["rss_MB"] = memoria(pid, "VmRSS");
        kill(pid, SIGTERM);
        int estado = 0;
        waitpid(pid, &estado, 0);
        state.SetIterationTime(segundos);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
            state.SkipWithError("dravik-link failed");
    }
}
BENCHMARK(BM_EnlaceRecibeUnOverContinuo)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
