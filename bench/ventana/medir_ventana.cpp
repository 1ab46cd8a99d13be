// medir_ventana: starts a program on the X display and prints how long it took until its
// first top-level window was mapped and until something was first drawn into it.
//
//   medir_ventana [--timeout-ms N] [--idle-ms N] [--settle-ms N] -- program [args...]
//
// Prints "mapped_ms=<ms> painted_ms=<ms>"; with --idle-ms it then lets the program settle
// (--settle-ms after the first frame, three seconds by default) and adds its CPU over the
// next N ms ("idle_cpu_pct=", percent of one core) and its resident memory after them
// ("rss_mb="). Then it ends the program (SIGTERM,
// then SIGKILL after two seconds). Exit status 1 when no window was drawn in time.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Reloj = std::chrono::steady_clock;

double ms_desde(Reloj::time_point t0) {
    return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
}

struct Cerrar {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// utime + stime of a process, in clock ticks.
long long ticks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    std::getline(f, linea);
    // The command name may hold spaces; the fields after it are fixed.
    std::istringstream resto(linea.substr(linea.rfind(')') + 2));
    std::string campo;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && resto >> campo; ++i) {
        if (i == 14) utime = std::stoll(campo);
        if (i == 15) stime = std::stoll(campo);
    }
    return utime + stime;
}

double rss_mb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string linea; std::getline(f, linea);) {
        if (linea.rfind("VmRSS:", 0) == 0) return std::stod(linea.substr(6)) / 1024.0;
    }
    return 0;
}

void terminar(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    int espera_ms = 20000;
    int reposo_ms = 0;
    int asiento_ms = 3000;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--timeout-ms") == 0 && i + 1 < argc)
            espera_ms = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--idle-ms") == 0 && i + 1 < argc)
            reposo_ms = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--settle-ms") == 0 && i + 1 < argc)
            asiento_ms = std::atoi(argv[++i]);
    }
    if (i + 1 >= argc) {
        std::fprintf(
            stderr,
            "usage: %s [--timeout-ms N] [--idle-ms N] [--settle-ms N] -- program [args...]\n",
            argv[0]);
        return 2;
    }
    char** programa = argv + i + 1;

    std::unique_ptr<xcb_connection_t, Cerrar> x(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(x.get())) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x.get(), &xcb_damage_id);
    if (!ext || !ext->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(
        x.get(),
        xcb_damage_query_version(x.get(), XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data->root;
    const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.get(), raiz, XCB_CW_EVENT_MASK, &mascara);
    xcb_flush(x.get());
    // The server must have the mask before the program can create anything.
    free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));

    const auto t0 = Reloj::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(programa[0], programa);
        std::perror(programa[0]);
        _exit(127);
    }
    if (pid < 0) return 2;

    // Damage is watched from creation on, so a first paint right after mapping is not missed.
    std::set<xcb_window_t> vigiladas;
    std::optional<double> mapeada, pintada;
    xcb_window_t ventana = XCB_NONE;
    pollfd pfd{xcb_get_file_descriptor(x.get()), POLLIN, 0};
    while (!pintada && ms_desde(t0) < espera_ms) {
        xcb_generic_event_t* e = xcb_poll_for_event(x.get());
        if (!e) {
            if (xcb_connection_has_error(x.get())) break;
            poll(&pfd, 1, 50);
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                std::fprintf(stderr, "the program ended before showing a window\n");
                return 1;
            }
            continue;
        }
        const uint8_t tipo = e->response_type & 0x7f;
        if (tipo == XCB_CREATE_NOTIFY) {
            const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
            const xcb_damage_damage_t d = xcb_generate_id(x.get());
            xcb_damage_create(x.get(), d, c->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(x.get());
            vigiladas.insert(c->window);
        } else if (tipo == XCB_MAP_NOTIFY) {
            const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (!mapeada && vigiladas.count(m->window) && !m->override_redirect) {
                mapeada = ms_desde(t0);
                ventana = m->window;
            }
        } else if (tipo == ext->first_event + XCB_DAMAGE_NOTIFY) {
            const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            if (mapeada && d->drawable == ventana) pintada = ms_desde(t0);
        }
        free(e);
    }
    if (!pintada) {
        terminar(pid);
        std::fprintf(stderr, "no window was drawn within %d ms\n", espera_ms);
        return 1;
    }
    std::printf("mapped_ms=%.1f painted_ms=%.1f", *mapeada, *pintada);
    if (reposo_ms > 0) {
        using namespace std::chrono;
        std::this_thread::sleep_for(milliseconds(asiento_ms));
        const long long antes = ticks(pid);
        const auto t1 = Reloj::now();
        std::this_thread::sleep_for(milliseconds(reposo_ms));
        const double cpu_ms = double(ticks(pid) - antes) * 1000.0 / double(sysconf(_SC_CLK_TCK));
        std::printf(" idle_cpu_pct=%.2f rss_mb=%.1f", 100.0 * cpu_ms / ms_desde(t1), rss_mb(pid));
    }
    std::printf("\n");
    terminar(pid);
    return 0;
}
