/*
 * Runs a private PulseAudio daemon and points clients at it. The constructor writes a start-up
 * script and a client configuration in its folder, starts the daemon on them and polls the socket
 * until it accepts a connection; only then is activo_ true, and a return on failure leaves the
 * reason in error_. The remaining methods derive ALSA configurations and environments from the
 * same folder and socket, for this process or for children.
 */
#include "support/pulse/servidor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/pulse/alsa_base.h"
#include "support/pulse/enchufe.h"

namespace pulse_prueba {

namespace {

// The flush brings a failed write to light here, before a daemon or client reads the file.
bool escribir(const QString& path, const QString& texto) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(texto.toUtf8()) >= 0 && f.flush();
}

}  // namespace

QString Servidor::ruta(const QString& nombre) const {
    return QDir(carpeta_).filePath(nombre);
}

// The "unix:" prefix makes this a server address for clients; the daemon's own script takes the
// bare path.
QString Servidor::direccion() const {
    return QStringLiteral("unix:") + ruta(QStringLiteral("native"));
}

Servidor::Servidor(const QString& carpeta, std::vector<Sumidero> sumideros)
    : carpeta_(QDir(carpeta).absolutePath()), sumideros_(std::move(sumideros)) {
    const QByteArray socket_path = QFile::encodeName(ruta(QStringLiteral("native")));
    // The path needs room for its closing NUL: with the 108 bytes of Linux, 107 fit and 108 are
    // refused.
    if (socket_path.size() >= int(sizeof(sockaddr_un{}.sun_path))) {
        error_ = QStringLiteral("socket path too long: ") + QString::fromLocal8Bit(socket_path);
        return;
    }
    // State, runtime files and configuration get folders of their own, which the environment below
    // names in place of the user's.
    QDir().mkpath(ruta(QStringLiteral("run")));
    QDir().mkpath(ruta(QStringLiteral("estado")));
    QDir().mkpath(ruta(QStringLiteral("config")));
    // The socket is loaded last, so a client that connects finds every sink there. A sink
    // that rewinds would replace audio its monitor has already delivered (the start of each
    // stream would be missing from the recording), so rewinds are off.
    QString guion;
    for (const Sumidero& s : sumideros_) {
        // Without rate, channels or format in the line, the sink takes the daemon's own defaults.
        if (s.del_daemon) {
            guion += QStringLiteral("load-module module-null-sink sink_name=%1\n").arg(s.nombre);
            continue;
        }
        guion += QStringLiteral(
                     "load-module module-null-sink sink_name=%1 rate=%2 channels=%3 "
                     "format=%4 norewinds=1\n")
                     .arg(s.nombre)
                     .arg(s.rate)
                     .arg(s.canales)
                     .arg(s.formato);
    }
    // The first sink in the list is the default, so the caller's order matters. The daemon runs
    // the script from top to bottom, and the sink already exists at this point.
    if (!sumideros_.empty())
        guion += QStringLiteral("set-default-sink %1\n").arg(sumideros_.front().nombre);
    guion += QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n")
                 .arg(QString::fromLocal8Bit(socket_path));
    // Both files must be in place before the daemon starts. With autospawn off, a client that
    // finds no server fails and does not start another daemon.
    if (!escribir(ruta(QStringLiteral("arranque.pa")), guion) ||
        !escribir(ruta(QStringLiteral("client.conf")), QStringLiteral("autospawn = no\n"))) {
        error_ = QStringLiteral("cannot write in ") + carpeta_;
        return;
    }
    const auto local = [](const QString& s) { return QFile::encodeName(s).toStdString(); };
    // Proceso passes on exactly this list, so no PULSE_ or XDG_ variable of the user's session
    // reaches the daemon.
    const std::vector<std::string> env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + local(carpeta_),
        "XDG_RUNTIME_DIR=" + local(ruta(QStringLiteral("run"))),
        "XDG_CONFIG_HOME=" + local(ruta(QStringLiteral("config"))),
        "PULSE_RUNTIME_PATH=" + local(ruta(QStringLiteral("run"))),
        "PULSE_STATE_PATH=" + local(ruta(QStringLiteral("estado"))),
        "PULSE_CLIENTCONFIG=" + local(ruta(QStringLiteral("client.conf"))),
        "DBUS_SESSION_BUS_ADDRESS=disabled:",
    };
    // "-n" skips the default script, so only the modules written above are loaded. The idle time
    // of -1 keeps the daemon up while no client is connected, and it stays in the foreground so
    // that the pid held here is the daemon's own. Its log goes to stderr, which Proceso appends to
    // pulseaudio.log.
    daemon_ = std::make_unique<Proceso>(
        std::vector<std::string>{
            "pulseaudio", "-n", "-F", local(ruta(QStringLiteral("arranque.pa"))), "--daemonize=no",
            "--system=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
            "--high-priority=no", "--disable-shm=yes", "--log-target=stderr", "--log-level=error"},
        env, Proceso::Salidas{-1, local(ruta(QStringLiteral("pulseaudio.log")))});
    // Covers a program that was not found or a failed fork; a daemon that starts and then ends is
    // noticed in the loop below.
    if (daemon_->pid() == 0) {
        error_ = QString::fromStdString(daemon_->error());
        return;
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < fin) {
        // Checked before the socket, so a daemon that gave up is reported at once with its log and
        // not after the full 20 seconds.
        if (!daemon_->vivo()) {
            QFile log(ruta(QStringLiteral("pulseaudio.log")));
            error_ =
                QStringLiteral("pulseaudio ended: ") +
                (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
            return;
        }
        // The script opens the socket as its last step, so one accepted connection shows that the
        // lines before it have run.
        if (acepta(socket_path)) {
            activo_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = QStringLiteral("pulseaudio did not open its socket");
}

Servidor::~Servidor() {
    // The daemon is null when the constructor returned before starting it.
    if (daemon_) daemon_->terminar();
}

QString Servidor::configuracion_alsa(const QString& sumidero, const QStringList& nombres) const {
    const QString base = alsa_base();
    // Without the system's base there is nothing to build on, and the caller gets an empty path.
    if (base.isEmpty()) return {};
    const QString servidor = direccion();
    const auto pcm = [&](const QString& id) {
        // Passing the three values in one call fills the places in a single pass, so a "%1" inside
        // a path or name is not replaced again.
        return QStringLiteral("pcm.%1 {\n  type pulse\n  server \"%2\"\n  device \"%3\"\n}\n")
            .arg(id, servidor, sumidero);
    };
    // The definitions follow the base, and the "!" makes them replace a "default" defined there
    // where ALSA would otherwise merge the two.
    QString texto =
        base + QStringLiteral("\n") + pcm(QStringLiteral("!default")) +
        QStringLiteral("ctl.!default {\n  type pulse\n  server \"%1\"\n}\n").arg(servidor);
    // Each extra name becomes another PCM that leads to the same sink as "default".
    for (const QString& n : nombres) texto += pcm(n);
    // The counter gives each call a file of its own, so a configuration already in use is not
    // overwritten by the next.
    const QString archivo = ruta(QStringLiteral("alsa_%1.conf").arg(++configuraciones_));
    return escribir(archivo, texto) ? archivo : QString();
}

QStringList Servidor::entorno(const QString& configuracion) const {
    // Starts from this process's whole environment; insert replaces a variable that is already
    // there.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PULSE_SERVER"), direccion());
    e.insert(QStringLiteral("PULSE_CLIENTCONFIG"), ruta(QStringLiteral("client.conf")));
    // With an empty path, an ALSA_CONFIG_PATH inherited from this process stays as it was.
    if (!configuracion.isEmpty()) e.insert(QStringLiteral("ALSA_CONFIG_PATH"), configuracion);
    return e.toStringList();
}

// Takes its values from entorno, so this process and its children see the same server. setenv
// changes the whole process, and the change stays after the Servidor is gone.
void Servidor::usar(const QString& configuracion) const {
    for (const QString& v : entorno(configuracion)) {
        // Splits at the first "=", so a value that contains one is kept whole.
        const qsizetype igual = v.indexOf(QLatin1Char('='));
        const QString clave = v.left(igual);
        // Only these three are written back; the others in the list already have their value in
        // this process.
        if (clave == QLatin1String("PULSE_SERVER") ||
            clave == QLatin1String("PULSE_CLIENTCONFIG") ||
            clave == QLatin1String("ALSA_CONFIG_PATH"))
            setenv(QFile::encodeName(clave).constData(),
                   QFile::encodeName(v.mid(igual + 1)).constData(), 1);
    }
}

std::vector<std::string> Servidor::entorno_cliente() const {
    std::vector<std::string> env;
    // The empty argument means no ALSA configuration is added: these programs find the daemon
    // through PULSE_SERVER.
    for (const QString& v : entorno(QString())) env.push_back(QFile::encodeName(v).toStdString());
    return env;
}

}  // namespace pulse_prueba
