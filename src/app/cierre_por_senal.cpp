#include "app/cierre_por_senal.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace {

int g_par[2] = {-1, -1};

void al_recibir(int) {
    const char c = 1;
    // Only async-signal-safe calls here.
    [[maybe_unused]] auto n = ::write(g_par[0], &c, 1);
}

}  // namespace

CierrePorSenal::CierrePorSenal(std::function<void()> cerrar, QObject* parent)
    : QObject(parent), cerrar_(std::move(cerrar)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_par) != 0) return;
    aviso_ = std::make_unique<QSocketNotifier>(g_par[1], QSocketNotifier::Read);
    connect(aviso_.get(), &QSocketNotifier::activated, this, [this] {
        char c;
        [[maybe_unused]] auto n = ::read(g_par[1], &c, 1);
        if (cerrar_) cerrar_();
    });
    struct sigaction sa {};
    sa.sa_handler = al_recibir;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A parent may have started us with them blocked (the mask survives exec); unblocked
    // here, a stop request cannot sit pending for the whole run.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGTERM);
    sigaddset(&senales, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &senales, nullptr);
}

CierrePorSenal::~CierrePorSenal() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    aviso_.reset();
    if (g_par[0] >= 0) ::close(g_par[0]);
    if (g_par[1] >= 0) ::close(g_par[1]);
    g_par[0] = g_par[1] = -1;
}
