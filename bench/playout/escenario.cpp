/*
 * Plays one over through a chain of real processes and measures what comes out: a test master
 * sends marked frames, a relay applies the network condition, the link or the window plays them
 * into a PulseAudio sink, and a recording of that sink is analysed. The order matters: the
 * recording runs before the player starts, the over waits for the login, and the recording stops
 * before the player is ended. Send times noted during the over are later matched with the frames
 * heard, which gives the latency.
 */
#include "escenario.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <thread>

#include "master_prueba.h"
#include "relay.h"
#include "support/pulse/grabacion.h"
#include "support/pulse/proceso.h"
#include "support/senal/senal_marcada.h"

namespace playout {

namespace {

using namespace std::chrono_literals;

// utime + stime of a process, in seconds.
double cpu(pid_t pid) {
    // The second field is the program name in parentheses and may itself hold spaces or ')', so
    // fields are counted from the last ')'. Skipping ") " leaves field 3 first, which is why the
    // loop starts at 3. A process that is gone gives no line and counts as 0.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    std::getline(stat, linea);
    const auto cierre = linea.rfind(')');
    if (cierre == std::string::npos) return 0;
    std::istringstream campos(linea.substr(cierre + 2));
    std::string campo;
    long utime = 0, stime = 0;
    for (int i = 3; campos >> campo; ++i) {
        if (i == 14) utime = std::stol(campo);
        if (i == 15) {
            stime = std::stol(campo);
            break;
        }
    }
    // Both counts are in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The end-of-over tone as the receive path plays it: 600 Hz, 0.12 s, amplitude 0.1.
std::vector<std::int16_t> pitido() {
    // 0.12 s at 8000 samples a second.
    std::vector<std::int16_t> b(960);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::int16_t>(0.1 * 32767 *
                                         std::sin(2 * std::numbers::pi * 600 * double(i) / 8000));
    return b;
}

// A file that cannot be opened reads as empty, so a caller that polls it simply finds no lines
// yet.
QString leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Setup failures return early with `error` set and the measurements left at their defaults.
Fila correr(const Condicion& c, const Escena& e) {
    Fila fila;
    fila.nombre = c.nombre;
    const QString red = QStringLiteral("127.25.%1.").arg(20 + e.indice);
    const QString dir = QDir(e.carpeta).filePath(QString::number(e.indice));
    QDir().mkpath(dir);

    master_prueba::Opciones om;
    om.direccion = red + QStringLiteral("1");
    om.intervalo_ping = 2000ms;
    master_prueba::MasterPrueba master(om);
    if (!master.activo()) {
        fila.error = QStringLiteral("master: ") + master.error();
        return fila;
    }
    relay::Opciones orel;
    orel.escucha = red + QStringLiteral("2");
    orel.master = om.direccion;
    orel.condiciones = c.red;
    // The 120 s on top of the over leave room for the waits around it, of which the login alone
    // may take 60 s.
    orel.duracion = std::chrono::milliseconds(static_cast<long long>(e.segundos * 1000) + 120000);
    relay::Relay rel(orel);
    if (!rel.activo()) {
        fila.error = QStringLiteral("relay: ") + rel.error();
        return fila;
    }

    const QString ini = QDir(dir).filePath(QStringLiteral("config.ini"));
    const QString sala = e.ventana ? QStringLiteral("ARGENTINA") : QStringLiteral("SALA");
    {
        // The block closes the file, and so flushes it, before the player starts and reads it.
        QFile f(ini);
        // The window connects by itself, as an operator's set to do so.
        const QString automatica =
            e.ventana ? QStringLiteral("[AUTO]\nchkbox_auto = 1\nroom = %1\n").arg(sala)
                      : QString();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(QStringLiteral("[DEFAULTS]\nmyCall = LU9BEN\nmaster = %1\nlanguage = English\n"
                                   "agc = 0\nbeep = 1\nout_index = \n%2")
                        .arg(orel.escucha, automatica)
                        .toUtf8()) < 0) {
            fila.error = QStringLiteral("cannot write ") + ini;
            return fila;
        }
    }
    const QString alsa = e.pulse->configuracion_alsa(e.sumidero);
    if (alsa.isEmpty()) {
        fila.error = QStringLiteral("cannot write the ALSA configuration");
        return fila;
    }
    pulse_prueba::Grabacion grabacion(*e.pulse, e.sumidero);
    if (!grabacion.esperar_flujo()) {
        fila.error = QStringLiteral("parec: ") + grabacion.error();
        return fila;
    }

    const QString salida = QDir(dir).filePath(QStringLiteral("link.txt"));
    const QString errores = QDir(dir).filePath(QStringLiteral("link-errores.txt"));
    const int fd = ::open(QFile::encodeName(salida).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> entorno;
    for (const QString& v : e.pulse->entorno(alsa))
        entorno.push_back(QFile::encodeName(v).toStdString());
    std::vector<std::string> orden{DRAVIK_LINK, "--config", QFile::encodeName(ini).toStdString(),
                                   "SALA"};
    fila.ventana = e.ventana;
    // The window finds its room in the network's directory: the simulator serves it, on
    // the relay's address but another voice port, so the window's voice still goes
    // through the relay.
    std::unique_ptr<pulse_prueba::Proceso> directorio;
    if (e.ventana) {
        const QString lista = QDir(dir).filePath(QStringLiteral("directorio.txt"));
        const int fd_lista = ::open(QFile::encodeName(lista).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        directorio = std::make_unique<pulse_prueba::Proceso>(
            std::vector<std::string>{DRAVIK_SIM, "--address", orel.escucha.toStdString(), "--port",
                                     "16667", "--no-schedule"},
            entorno, pulse_prueba::Proceso::Salidas{fd_lista, {}});
        if (fd_lista >= 0) ::close(fd_lista);
        QStringList lineas;
        // Up to 200 waits of 50 ms, so 10 s at most; a line that merely contains "ready:" is
        // enough.
        for (int i = 0; i < 200 && !lineas.contains(QStringLiteral("ready:"), Qt::CaseSensitive);
             ++i) {
            std::this_thread::sleep_for(50ms);
            lineas = leer(lista).split(QLatin1Char('\n'));
            if (!lineas.filter(QStringLiteral("ready:")).isEmpty()) break;
        }
        if (lineas.filter(QStringLiteral("ready:")).isEmpty()) {
            fila.error = QStringLiteral("dravik-sim did not start");
            return fila;
        }
        // The simulator's own DRAVIK_ lines become the window's environment. Its master port is
        // held back: passing it on would lead the voice to the simulator instead of the relay.
        for (const QString& l : lineas)
            if (l.startsWith(QLatin1String("DRAVIK_")) &&
                !l.startsWith(QLatin1String("DRAVIK_MASTER_PORT=")))
                entorno.push_back(QFile::encodeName(l).toStdString());
        orden = {DRAVIK_QT};
        entorno.push_back("QT_QPA_PLATFORM=offscreen");
        entorno.push_back("DRAVIK_BASE_DIR=" + QFile::encodeName(dir).toStdString());
        entorno.push_back(
            "DRAVIK_RESOURCE_DIR=" +
            QFile::encodeName(QFileInfo(QStringLiteral(DRAVIK_QT)).absolutePath()).toStdString());
    }
    pulse_prueba::Proceso link(orden, entorno, {fd, QFile::encodeName(errores).toStdString()});
    // The child has its own copy of the descriptor by now.
    if (fd >= 0) ::close(fd);
    if (link.pid() == 0) {
        fila.error = QStringLiteral("dravik-link: ") + QString::fromStdString(link.error());
        return fila;
    }
    // The window connects 10 s after it starts.
    if (!master.esperar_estacion(e.ventana ? 60s : 30s)) {
        fila.error = QStringLiteral("the link never logged in: ") + leer(errores).left(300);
        return fila;
    }
    std::this_thread::sleep_for(1s);

    master_prueba::Over over;
    over.callsign = QStringLiteral("EA4BEN");
    over.room = sala;
    over.sesion = 9;
    // 50 frames a second, 20 ms each: 2.5 s make 125 frames.
    fila.enviados = static_cast<std::size_t>(std::llround(e.segundos * 50));
    for (const senal::Frame& f : senal::frames_marcados(fila.enviados)) over.frames.push_back(f);
    // A fast clock shortens the step: +500 ppm gives 19 990 005 ns instead of 20 000 000, so after
    // 3000 frames the sender is about 30 ms ahead.
    over.paso = std::chrono::nanoseconds(
        static_cast<long long>(std::llround(20e6 / (1.0 + c.deriva_ppm * 1e-6))));
    // NaN marks a frame that was never sent; the latency lookup below turns it into no value.
    std::vector<double> enviado(fila.enviados, std::nan(""));
    over.al_enviar = [&](std::size_t i, double ms) { enviado[i] = ms; };

    // CPU and wall time are taken right around `emitir`, so startup and the tail are left out. The
    // result is a percentage of one core: 0.6 s of CPU in 60 s is 1 %.
    const double cpu0 = cpu(link.pid()), t0 = pulse_prueba::ahora_ms();
    master.emitir(over);
    const double cpu1 = cpu(link.pid()), t1 = pulse_prueba::ahora_ms();
    fila.cpu_link = 100.0 * (cpu1 - cpu0) / ((t1 - t0) / 1000.0);
    // What is still buffered plays out, then the beep, and an over without its end frame
    // is closed by time.
    std::this_thread::sleep_for(3s);
    // Stopped while the player still runs, so its shutdown is not part of the samples.
    const auto muestras = grabacion.detener();
    link.terminar(std::chrono::seconds(10));
    if (e.guardar) {
        QFile f(QDir(dir).filePath(QStringLiteral("grabacion.raw")));
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(muestras.data()), qint64(muestras.size() * 2));
    }

    fila.analisis = pulse_prueba::analizar(muestras);
    fila.latencia = pulse_prueba::latencia(
        fila.analisis.oidos, [&](std::size_t m) { return grabacion.ms_de(m); },
        [&](std::uint32_t k) -> std::optional<double> {
            if (k >= enviado.size() || std::isnan(enviado[k])) return std::nullopt;
            return enviado[k];
        });
    fila.pitidos = pulse_prueba::buscar_patron(muestras, pitido()).size();
    const QStringList lineas = leer(salida).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Allows at most three non-digits between the word and its number: "concealed: 12" yields 12,
    // "concealed frames 12" does not match.
    static const QRegularExpression oculto(QStringLiteral("(?:ocult\\w*|concealed)\\D{0,3}(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& l : lineas) {
        if (l.contains(QLatin1String(" fin_qso "))) ++fila.fin_qso;
        // The link's counts run on over the connection: the last line holds them all.
        if (const auto m = oculto.match(l); m.hasMatch())
            fila.ocultados_link = m.captured(1).toULongLong();
    }
    for (const QString& l : leer(errores).split(QLatin1Char('\n')))
        if (l.contains(QLatin1String("underrun"), Qt::CaseInsensitive)) ++fila.lineas_underrun;
    // The measurements already stored stay in the row beside this error.
    if (fila.analisis.oidos.empty()) fila.error = QStringLiteral("nothing of the over was heard");
    return fila;
}

}  // namespace playout
