/*
 * Runs a private PipeWire daemon and WirePlumber inside one folder, with a null sink as the
 * default output. The constructor checks what it needs, writes the configuration, starts the
 * daemon, waits for its socket, starts the session manager and waits until it has chosen the sink.
 * The first step that fails leaves its reason in error_ and ends the sequence. Clients are then
 * pointed at the daemon through environment variables, either as a list for child processes or set
 * in the test process itself, with an ALSA configuration for programs that play through ALSA.
 */
#include "support/pipewire/servidor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/pulse/alsa_base.h"
#include "support/pulse/enchufe.h"

namespace pipewire_prueba {

using pulse_prueba::acepta;
using pulse_prueba::alsa_base;
using pulse_prueba::Proceso;

namespace {

// Flushes before answering, so a write error that only shows when the buffer is emptied is
// reported too. The folder must already exist.
bool escribir(const QString& path, const QString& texto) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(texto.toUtf8()) >= 0 && f.flush();
}

// A file that cannot be read gives the same empty text as an empty one, so callers treat empty as
// missing.
QString leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::string local(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

// Runs a short client program to its end and returns what it wrote.
std::string salida_de(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    // Both ends are close-on-exec, so a program started meanwhile from another thread does not
    // keep the pipe open across its exec.
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return {};
    std::string texto;
    {
        Proceso p(argv, env, Proceso::Salidas{tubo[1], {}});
        ::close(tubo[1]);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(tubo[0], buffer, sizeof buffer);
            // A signal may interrupt the read without anything being wrong, so it is tried again;
            // other errors end the loop like the end of output does.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            texto.append(buffer, std::size_t(n));
        }
    }
    ::close(tubo[0]);
    return texto;
}

// Searches at any depth below the plugin folder and returns the first match, or an empty text when
// there is none.
QString buscar_libreria(const QString& nombre) {
    QDirIterator it(carpeta_plugin(), {nombre}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The plugins the daemon and its session manager both load: format conversion and the
// support library.
const char* const LIBRERIAS_SPA =
    "context.spa-libs = {\n"
    "  audio.convert.* = audioconvert/libspa-audioconvert\n"
    "  support.* = support/libspa-support\n"
    "}\n";

// Only what a desktop's daemon needs to carry streams; no device monitors, no portal, no
// real-time module (the fixture runs unprivileged and at normal priority, as the PulseAudio
// one does). The sink is a null sink given nothing but its channels.
QString configuracion_daemon(const QString& sumidero) {
    // The call to arg() applies to the last literal alone, the one that holds %1. The node name
    // set here is the one that esperar_sumidero_por_defecto() looks for and that recordings aim
    // at.
    return QStringLiteral(
               "context.properties = {\n"
               "    core.daemon = true\n"
               "    core.name = pipewire-0\n"
               "    link.max-buffers = 16\n"
               "    default.clock.min-quantum = 16\n"
               "}\n") +
           QLatin1String(LIBRERIAS_SPA) +
           QStringLiteral(
               "context.modules = [\n"
               "    { name = libpipewire-module-protocol-native }\n"
               "    { name = libpipewire-module-metadata }\n"
               "    { name = libpipewire-module-spa-node-factory }\n"
               "    { name = libpipewire-module-client-node }\n"
               "    { name = libpipewire-module-client-device }\n"
               "    { name = libpipewire-module-access args = { } }\n"
               "    { name = libpipewire-module-adapter }\n"
               "    { name = libpipewire-module-link-factory }\n"
               "    { name = libpipewire-module-session-manager }\n"
               "]\n"
               "context.objects = [\n"
               "    { factory = spa-node-factory\n"
               "        args = { factory.name = support.node.driver node.name = Dummy-Driver\n"
               "                 node.group = pipewire.dummy priority.driver = 20000 } }\n"
               "    { factory = spa-node-factory\n"
               "        args = { factory.name = support.node.driver node.name = Freewheel-Driver\n"
               "                 priority.driver = 19000 node.group = pipewire.freewheel\n"
               "                 node.freewheel = true } }\n"
               "    { factory = adapter\n"
               "        args = { factory.name = support.null-audio-sink node.name = \"%1\"\n"
               "                 media.class = Audio/Sink audio.position = [ FL FR ]\n"
               "                 monitor.channel-volumes = true } }\n"
               "]\n")
               .arg(sumidero);
}

// WirePlumber as Debian ships it, less what reaches outside the fixture: the ALSA, V4L2,
// libcamera and Bluetooth monitors (the machine's own devices) and the portal (D-Bus).
// Idle nodes are still suspended after a few seconds, as on a desktop.
const char* const WIREPLUMBER_PROPIEDADES =
    "context.properties = {\n"
    "  log.level = 2\n"
    "  wireplumber.script-engine = lua-scripting\n"
    "}\n";
// The two lua components run the files in main.lua.d and policy.lua.d, which
// escribir_configuracion() fills.
const char* const WIREPLUMBER_MODULOS =
    "context.modules = [\n"
    "  { name = libpipewire-module-protocol-native }\n"
    "  { name = libpipewire-module-client-node }\n"
    "  { name = libpipewire-module-client-device }\n"
    "  { name = libpipewire-module-adapter }\n"
    "  { name = libpipewire-module-metadata }\n"
    "  { name = libpipewire-module-session-manager }\n"
    "]\n"
    "wireplumber.components = [\n"
    "  { name = libwireplumber-module-lua-scripting, type = module }\n"
    "  { name = main.lua, type = config/lua }\n"
    "  { name = policy.lua, type = config/lua }\n"
    "]\n";

// Becomes main.lua.d/90-enable-all.lua. The tables and functions it uses are defined by the system
// scripts copied beside it, which run earlier because files are taken in name order.
const char* const WIREPLUMBER_MAIN =
    "default_access.properties[\"enable-flatpak-portal\"] = false\n"
    "load_module(\"metadata\")\n"
    "default_access.enable()\n"
    "device_defaults.enable()\n"
    "stream_defaults.enable()\n"
    "load_script(\"intended-roles.lua\")\n"
    "load_script(\"suspend-node.lua\")\n";

// Turns on the policy that links streams to the default sink; without it a client's stream would
// stay unconnected.
const char* const WIREPLUMBER_POLICY = "default_policy.enable()\n";

}  // namespace

// The macro must be a string literal given by the build, since QStringLiteral accepts nothing
// else.
QString carpeta_plugin() {
    return QStringLiteral(DRAVIK_PIPEWIRE_ALSA);
}

QString plugin_pcm() {
    return buscar_libreria(QStringLiteral("libasound_module_pcm_pipewire.so"));
}

QString plugin_ctl() {
    return buscar_libreria(QStringLiteral("libasound_module_ctl_pipewire.so"));
}

// carpeta_ was made absolute in the constructor, so these paths hold for child processes whatever
// their working folder is.
QString Servidor::ruta(const QString& nombre) const {
    return QDir(carpeta_).filePath(nombre);
}

// Holds the daemon's socket, and is given to the daemon and its clients alike as
// PIPEWIRE_RUNTIME_DIR.
QString Servidor::carpeta_runtime() const {
    return ruta(QStringLiteral("run"));
}

// Reads the log at the moment of the call, so an error message carries what the program had
// written until then.
QString Servidor::registro(const QString& nombre) const {
    return nombre + QStringLiteral(": ") + leer(ruta(nombre));
}

// Fills the folders that both programs read. On failure it returns false with error_ set, and
// nothing has been started yet.
bool Servidor::escribir_configuracion() {
    // The folders come first, because opening a file for writing does not create the ones above
    // it.
    for (const char* c : {"run", "estado", "config", "pw", "wp/main.lua.d", "wp/policy.lua.d"})
        QDir().mkpath(ruta(QString::fromLatin1(c)));
    bool ok = escribir(ruta(QStringLiteral("pw/pipewire.conf")), configuracion_daemon(sumidero_)) &&
              escribir(ruta(QStringLiteral("wp/wireplumber.conf")),
                       QString::fromLatin1(WIREPLUMBER_PROPIEDADES) + QLatin1String(LIBRERIAS_SPA) +
                           QLatin1String(WIREPLUMBER_MODULOS)) &&
              escribir(ruta(QStringLiteral("wp/main.lua.d/90-enable-all.lua")),
                       QString::fromLatin1(WIREPLUMBER_MAIN)) &&
              escribir(ruta(QStringLiteral("wp/policy.lua.d/90-enable-all.lua")),
                       QString::fromLatin1(WIREPLUMBER_POLICY));
    // A private configuration folder is read alone, so the scripts' settings and functions
    // come along; the file that enables components is the fixture's own.
    for (const char* parte : {"main.lua.d", "policy.lua.d"}) {
        const QString desde = QStringLiteral("/usr/share/wireplumber/") + QLatin1String(parte);
        const QStringList archivos = QDir(desde).entryList({QStringLiteral("*.lua")}, QDir::Files);
        // An empty list stops the start here with a clear reason, instead of a session manager
        // that fails later on undefined names.
        if (archivos.isEmpty()) {
            error_ = QStringLiteral("WirePlumber's scripts are missing in ") + desde;
            return false;
        }
        for (const QString& a : archivos) {
            // The fixture's own file of this name was written above; copying the system's would
            // replace it and bring back the monitors left out.
            if (a == QLatin1String("90-enable-all.lua")) continue;
            const QString hacia = ruta(QStringLiteral("wp/%1/%2").arg(QLatin1String(parte), a));
            // QFile::copy() refuses to overwrite, so a file left by an earlier run in the same
            // folder has to go first.
            QFile::remove(hacia);
            // The copy stands before `&& ok`, so it is still tried for the remaining files after
            // one has failed.
            ok = QFile::copy(QDir(desde).filePath(a), hacia) && ok;
        }
    }
    if (!ok) error_ = QStringLiteral("cannot write in ") + carpeta_;
    return ok;
}

// Does not throw on the failures it checks for: activo_ is set only by the last step, and each
// earlier return leaves an explanation in error_.
Servidor::Servidor(const QString& carpeta, const QString& sumidero)
    : carpeta_(QDir(carpeta).absolutePath()), sumidero_(sumidero) {
    const QByteArray socket_path = QFile::encodeName(ruta(QStringLiteral("run/pipewire-0")));
    // The path must fit in sun_path with its terminating NUL. On Linux that field has 108 bytes,
    // so a path of 107 passes and one of 108 is refused.
    if (socket_path.size() >= int(sizeof(sockaddr_un{}.sun_path))) {
        error_ = QStringLiteral("socket path too long: ") + QString::fromLocal8Bit(socket_path);
        return;
    }
    if (plugin_pcm().isEmpty() || plugin_ctl().isEmpty()) {
        error_ = QStringLiteral("PipeWire's ALSA plugin is not unpacked in ") + carpeta_plugin() +
                 QStringLiteral(" (scripts/install-deps.sh does it)");
        return;
    }
    if (!escribir_configuracion()) return;
    // Built from nothing rather than from the test's own environment, so the user's settings do
    // not leak in. The D-Bus address names no usable transport, so a connection attempt fails
    // instead of reaching the desktop's bus.
    std::vector<std::string> env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + local(carpeta_),
        "XDG_RUNTIME_DIR=" + local(carpeta_runtime()),
        "PIPEWIRE_RUNTIME_DIR=" + local(carpeta_runtime()),
        "XDG_CONFIG_HOME=" + local(ruta(QStringLiteral("config"))),
        "XDG_STATE_HOME=" + local(ruta(QStringLiteral("estado"))),
        "DBUS_SESSION_BUS_ADDRESS=disabled:",
    };
    // The daemon gets a copy, so that each program receives only the variable for its own
    // configuration folder.
    std::vector<std::string> env_daemon = env;
    env_daemon.push_back("PIPEWIRE_CONFIG_DIR=" + local(ruta(QStringLiteral("pw"))));
    daemon_ = lanzar("pipewire", env_daemon);
    // WirePlumber is a client of the daemon, so it is started only once the socket accepts
    // connections.
    if (!daemon_ || !esperar_socket()) return;
    env.push_back("WIREPLUMBER_CONFIG_DIR=" + local(ruta(QStringLiteral("wp"))));
    sesion_ = lanzar("wireplumber", env);
    if (!sesion_) return;
    activo_ = esperar_sumidero_por_defecto();
}

// Starts `programa` with its messages in its own log file; null when it could not start,
// and error_ says why.
std::unique_ptr<Proceso> Servidor::lanzar(const std::string& programa,
                                          const std::vector<std::string>& env) {
    // The log is named after the program, "pipewire" giving pipewire.log, which is the name the
    // waiting methods pass to registro(). A pid of 0 means that the program did not start.
    auto p = std::make_unique<Proceso>(
        std::vector<std::string>{programa}, env,
        Proceso::Salidas{-1,
                         local(ruta(QString::fromStdString(programa) + QStringLiteral(".log")))});
    if (p->pid() != 0) return p;
    error_ = QString::fromStdString(p->error());
    return nullptr;
}

bool Servidor::esperar_socket() {
    const QByteArray socket_path = QFile::encodeName(ruta(QStringLiteral("run/pipewire-0")));
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < fin) {
        // Checked before the socket, so a daemon that dies at once is reported with its log
        // instead of after the full 20 seconds.
        if (!daemon_->vivo()) {
            error_ = QStringLiteral("pipewire ended: ") + registro(QStringLiteral("pipewire.log"));
            return false;
        }
        if (acepta(socket_path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = QStringLiteral("pipewire did not open its socket");
    return false;
}

// The session manager is ready to link a stream once it has chosen the default sink.
bool Servidor::esperar_sumidero_por_defecto() {
    // The closing quote is part of the search: for a sink called salon the text is "name":"salon",
    // which does not match a sink called salon2.
    const std::string buscado = "\"name\":\"" + local(sumidero_) + "\"";
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < fin) {
        if (!daemon_->vivo() || !sesion_->vivo()) {
            error_ = QStringLiteral("the daemon or its session manager ended: ") +
                     registro(QStringLiteral("pipewire.log")) + QLatin1Char('\n') +
                     registro(QStringLiteral("wireplumber.log"));
            return false;
        }
        // Each query is limited to five seconds by timeout, since salida_de() reads until the
        // client ends and has no limit of its own. The deadline is looked at between queries, so
        // the last one may run past it.
        const std::string metadatos =
            salida_de({"timeout", "5", "pw-metadata", "-n", "default", "0", "default.audio.sink"},
                      entorno_cliente());
        if (metadatos.find(buscado) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = QStringLiteral("the session manager never chose the sink: ") +
             registro(QStringLiteral("wireplumber.log"));
    return false;
}

// Stops in the reverse order of the start, so the session manager does not lose its daemon while
// running. Either pointer is null when the constructor returned early.
Servidor::~Servidor() {
    if (sesion_) sesion_->terminar();
    if (daemon_) daemon_->terminar();
}

// Returns the path of the file written, or an empty text when the base configuration or one of the
// plugin's files cannot be read, or the result cannot be saved.
QString Servidor::configuracion_alsa() const {
    const QString base = alsa_base();
    if (base.isEmpty()) return {};
    // Debian's own two files, as its hook would load them from alsa.conf.d; the plugin's
    // libraries are named since they are not in ALSA's folder.
    const QString conf_d = carpeta_plugin() + QStringLiteral("/usr/share/alsa/alsa.conf.d/");
    const QString pipewire = leer(conf_d + QStringLiteral("50-pipewire.conf"));
    const QString por_defecto = leer(conf_d + QStringLiteral("99-pipewire-default.conf"));
    if (pipewire.isEmpty() || por_defecto.isEmpty()) return {};
    // Only the middle literal goes through arg(), so percent signs in the files around it are left
    // as they are.
    const QString texto = base +
                          QStringLiteral(
                              "\npcm_type.pipewire {\n  lib \"%1\"\n}\n"
                              "ctl_type.pipewire {\n  lib \"%2\"\n}\n")
                              .arg(plugin_pcm(), plugin_ctl()) +
                          pipewire + QLatin1Char('\n') + por_defecto;
    const QString archivo = ruta(QStringLiteral("alsa.conf"));
    return escribir(archivo, texto) ? archivo : QString();
}

// Starts from the test's own environment, unlike the daemon's. PIPEWIRE_REMOTE is removed because
// it could name another daemon, and an empty `configuracion` leaves an inherited ALSA_CONFIG_PATH
// untouched.
QStringList Servidor::entorno(const QString& configuracion) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), carpeta_runtime());
    e.remove(QStringLiteral("PIPEWIRE_REMOTE"));
    if (!configuracion.isEmpty()) e.insert(QStringLiteral("ALSA_CONFIG_PATH"), configuracion);
    return e.toStringList();
}

// Makes the same changes as entorno(), but in this process, for code under test that opens ALSA
// itself. setenv() is not safe while other threads read the environment, so call it before they
// start.
void Servidor::usar(const QString& configuracion) const {
    setenv("PIPEWIRE_RUNTIME_DIR", QFile::encodeName(carpeta_runtime()).constData(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    if (!configuracion.isEmpty())
        setenv("ALSA_CONFIG_PATH", QFile::encodeName(configuracion).constData(), 1);
}

// For PipeWire's own tools, which talk to the daemon directly and so need no ALSA configuration.
std::vector<std::string> Servidor::entorno_cliente() const {
    std::vector<std::string> env;
    for (const QString& v : entorno(QString())) env.push_back(local(v));
    return env;
}

}  // namespace pipewire_prueba
