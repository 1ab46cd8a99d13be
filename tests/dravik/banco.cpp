/*
 * Gives the client tests a radio station without hardware: ALSA devices made of files and a FIFO,
 * a thread that feeds the microphone, a serial port that records its lines, and a test master.
 * Escenario ties them together: its constructor starts the master and fills cfg, then
 * enlazar_radio and crear_cliente come as needed, and conectar waits until the station reaches the
 * master. Alsa and Microfono are shared by the whole process, so each scenario resets the
 * microphone and removes the old playback files. The microphone queue, Lineas and Eventos are used
 * from several threads, each under its own mutex.
 */
#include "dravik/banco.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/audio/audio.h"
#include "core/credenciales.h"
#include "support/alsa/configuracion_alsa.h"

namespace banco {

// Wall-clock time in seconds, with its fraction. It follows changes to the system clock, so it
// suits comparison with other wall times rather than measuring intervals.
double ahora_muro() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Frame constante(std::int16_t valor) {
    Frame f;
    f.fill(valor);
    return f;
}

// ---- ALSA devices ---------------------------------------------------------------------

Alsa& Alsa::instancia() {
    // Built on first use, which has to come before ALSA reads its configuration, since the
    // constructor sets the path to it.
    static Alsa alsa;
    return alsa;
}

// The path of fifo is made from dir, so dir must be declared ahead of it in the class.
Alsa::Alsa() : fifo(dir.filePath(QStringLiteral("mic.fifo"))) {
    mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString conf = dir.filePath(QStringLiteral("alsa.conf"));
    QFile archivo(conf);
    if (archivo.open(QIODevice::WriteOnly)) {
        QTextStream t(&archivo);
        // Each device plays into a raw file over the null device. With con_mic it also captures
        // from the FIFO; without it there is no infile entry.
        const auto pcm = [&](const char* id, const char* salida, bool con_mic) {
            t << "pcm." << id << " { type file; slave.pcm \"null\"; file \""
              << dir.filePath(QString::fromLatin1(salida)) << "\"; ";
            if (con_mic) t << "infile \"" << fifo << "\"; ";
            t << "format \"raw\" }\n";
        };
        // The "!" replaces the default device of the system configuration instead of merging with
        // it, which needs this file to come later in ALSA_CONFIG_PATH, as it does below.
        pcm("!default", "default.raw", true);
        pcm("voz_altavoz", "altavoz.raw", false);
        pcm("voz_microfono", "microfono.raw", true);
    }
    setenv(
        "ALSA_CONFIG_PATH",
        QFile::encodeName(alsa_prueba::sistema_sin_ganchos() + QLatin1Char(':') + conf).constData(),
        1);
}

QString Alsa::altavoz_raw() const {
    return dir.filePath(QStringLiteral("altavoz.raw"));
}
QString Alsa::defecto_raw() const {
    return dir.filePath(QStringLiteral("default.raw"));
}

namespace {
// Finds the full device string for a bare name. What is compared is everything after the first
// colon, so "2:voz_altavoz" would match "voz_altavoz". With no match the test is marked as failed
// but goes on with an empty string.
QString cadena(const QString& nombre, bool entrada) {
    // Listing opens the capture devices, whose FIFO must have its writer first.
    Microfono::instancia();
    for (const QString& d : audio::listar_dispositivos(entrada))
        if (d.section(QLatin1Char(':'), 1) == nombre) return d;
    ADD_FAILURE() << "test device missing: " << nombre.toStdString();
    return {};
}
}  // namespace

QString Alsa::altavoz() const {
    return cadena(QStringLiteral("voz_altavoz"), false);
}
QString Alsa::microfono() const {
    return cadena(QStringLiteral("voz_microfono"), true);
}

// ---- microphone -----------------------------------------------------------------------

Microfono& Microfono::instancia() {
    static Microfono mic;
    return mic;
}

// Calling Alsa::instancia() here completes that object first, so at exit it is destroyed after the
// microphone, and the FIFO's directory outlives the thread that writes to it.
Microfono::Microfono() {
    // Held open for reading and writing, so that opening the capture never blocks and a
    // write never fails for want of a reader.
    fd_ = ::open(QFile::encodeName(Alsa::instancia().fifo).constData(), O_RDWR | O_NONBLOCK);
    // The thread starts last because bucle uses fd_ straight away.
    hilo_ = std::thread([this] { bucle(); });
}

Microfono::~Microfono() {
    // The loop sees the flag on its next turn, about 20 ms later at most. The descriptor is closed
    // after the join, so the thread cannot write to a closed one.
    fin_ = true;
    hilo_.join();
    ::close(fd_);
}

// Sends one frame every 20 ms: the next queued one, or the background frame when the queue is
// empty. The due time advances by a fixed step instead of being taken from the current time, so
// small delays do not add up.
void Microfono::bucle() {
    auto siguiente = std::chrono::steady_clock::now();
    while (!fin_) {
        std::this_thread::sleep_until(siguiente);
        siguiente += 20ms;
        // Bytes waiting in the FIFO. At 640, two frames of 320 bytes, the turn is skipped and the
        // queue keeps its frames.
        int pendiente = 0;
        ::ioctl(fd_, FIONREAD, &pendiente);
        // Nobody reads: hold the queue back rather than fill the pipe.
        if (pendiente >= 2 * 320) continue;
        // The lock is held through the write, so once pausar has it no frame can slip into the
        // pipe behind its draining.
        std::lock_guard lock(mutex_);
        if (pausado_) continue;
        Frame f;
        if (cola_.empty()) {
            f = fondo_;
        } else {
            f = cola_.front();
            cola_.pop_front();
        }
        [[maybe_unused]] const auto n = ::write(fd_, f.data(), sizeof f);
    }
}

void Microfono::encolar(const std::vector<Frame>& frames) {
    std::lock_guard lock(mutex_);
    // The batch goes in under one lock, so frames from another caller cannot land in the middle of
    // it.
    cola_.insert(cola_.end(), frames.begin(), frames.end());
}

void Microfono::fondo(const Frame& frame) {
    std::lock_guard lock(mutex_);
    fondo_ = frame;
}

// Back to an empty queue, a silent background and running, because the one microphone serves
// scenario after scenario.
void Microfono::reiniciar() {
    std::lock_guard lock(mutex_);
    cola_.clear();
    fondo_.fill(0);
    pausado_ = false;
}

void Microfono::pausar(bool pausado) {
    std::lock_guard lock(mutex_);
    pausado_ = pausado;
    if (!pausado) return;
    // What is already in the pipe would still reach a reader.
    std::array<char, 4096> resto{};
    // The descriptor is non-blocking, so read returns -1 once the pipe is empty and the loop ends.
    while (::read(fd_, resto.data(), resto.size()) > 0) {
    }
}

// Counts frames still queued; those already written to the pipe are not included.
std::size_t Microfono::pendientes() const {
    std::lock_guard lock(mutex_);
    return cola_.size();
}

// ---- serial lines ---------------------------------------------------------------------

bool Lineas::rts_ahora() const {
    std::lock_guard lock(mutex);
    // A line with no history counts as low.
    return !rts.empty() && rts.back().second;
}

// Looks at the latest change alone and returns at once if it already matches. A pulse that begins
// and ends before the waiter wakes goes unseen; esperar_cambios and historial_rts do catch it.
bool Lineas::esperar_rts(bool valor, std::chrono::milliseconds limite) const {
    std::unique_lock lock(mutex);
    return cambio.wait_for(lock, limite,
                           [&] { return !rts.empty() && rts.back().second == valor; });
}

// n is a total since the Lineas was created, not a number of further changes. Opening the port
// already adds one.
bool Lineas::esperar_cambios(std::size_t n, std::chrono::milliseconds limite) const {
    std::unique_lock lock(mutex);
    return cambio.wait_for(lock, limite, [&] { return rts.size() >= n; });
}

std::vector<std::pair<double, bool>> Lineas::historial_rts() const {
    std::lock_guard lock(mutex);
    return rts;
}

namespace {
// A port whose outputs are recorded in Lineas and whose inputs are read from it, so a test drives
// and inspects it through the shared object.
class PuertoFalso : public PuertoSerie {
public:
    explicit PuertoFalso(std::shared_ptr<Lineas> l) : l_(std::move(l)) {}
    bool abrir() override {
        l_->abierto = true;
        // Opening raises RTS through the same method, so the history starts with true and waiters
        // are told.
        rts(true);
        return true;
    }
    void rts(bool on) override {
        {
            // The inner block frees the mutex before notify_all, so a woken waiter can take it
            // without delay. Repeated equal values are recorded too.
            std::lock_guard lock(l_->mutex);
            l_->rts.emplace_back(ahora_ms(), on);
        }
        l_->cambio.notify_all();
    }
    void dtr(bool) override {}
    bool cts() override { return l_->cts; }
    bool dsr() override { return l_->dsr; }
    bool cd() override { return l_->cd; }
    void cerrar() override { l_->abierto = false; }

private:
    std::shared_ptr<Lineas> l_;
};
}  // namespace

// The port name is ignored: each port made by this factory shares the same Lineas.
FabricaPuertos fabrica(std::shared_ptr<Lineas> lineas) {
    return [lineas](const QString&) { return std::make_unique<PuertoFalso>(lineas); };
}

// ---- events ---------------------------------------------------------------------------

Emit Eventos::callback() {
    // The callback keeps a pointer to this object, so Eventos must outlive whoever may still call
    // it.
    return [this](Evento e) {
        {
            std::lock_guard lock(mutex_);
            lista_.push_back({std::move(e), ahora_ms()});
        }
        cambio_.notify_all();
    };
}

std::vector<Registro> Eventos::todos() const {
    std::lock_guard lock(mutex_);
    return lista_;
}

bool Eventos::esperar_que(const std::function<bool(const std::vector<Registro>&)>& condicion,
                          std::chrono::milliseconds limite) const {
    std::unique_lock lock(mutex_);
    return cambio_.wait_for(lock, limite, [&] { return condicion(lista_); });
}

// ---- scenario -------------------------------------------------------------------------

TiemposCliente tiempos_cortos() {
    // Fields not set here keep the defaults of TiemposCliente.
    TiemposCliente t;
    t.estado = 300ms;
    t.ping = 1500ms;
    t.reconexion = 1000ms;
    t.vigilancia = 250ms;
    t.login = 200ms;
    t.recepcion = 200ms;
    return t;
}

// Here n becomes the last number of the address: 7 gives one ending in .7. Scenarios alive
// together need different values.
Escenario::Escenario(int n, master_prueba::Opciones opciones, TiemposCliente t)
    // An address the caller chose stands; otherwise the scenario's own. Copied, not moved:
    // both arguments read it.
    : Escenario(opciones.direccion != master_prueba::Opciones{}.direccion
                    ? opciones.direccion
                    : QStringLiteral("127.0.1.%1").arg(n),
                opciones, t) {}

Escenario::Escenario(const QString& direccion_, master_prueba::Opciones opciones, TiemposCliente t)
    : direccion(direccion_),
      cfg(dir.filePath(QStringLiteral("config.ini")), credenciales_en_memoria()),
      ptt(fabrica(lineas)),
      tiempos(t) {
    Microfono::instancia().reiniciar();
    // The address argument replaces the one in opciones, so the master and the client's settings
    // below agree.
    opciones.direccion = direccion;
    master = std::make_unique<master_prueba::MasterPrueba>(opciones);
    // A failure is recorded without stopping, because the fatal ASSERT macros cannot be used in a
    // constructor.
    EXPECT_TRUE(master->activo()) << master->error().toStdString();
    cfg.set(&Ajustes::my_call, QStringLiteral("LU1TST"));
    cfg.set(&Ajustes::code, QStringLiteral("4321"));
    cfg.set(&Ajustes::message, QStringLiteral("hola"));
    cfg.set(&Ajustes::dmrid, 7221001);
    cfg.set(&Ajustes::master, direccion);
    cfg.set(&Ajustes::beep, false);
    cfg.set(&Ajustes::agc, true);
    cfg.set(&Ajustes::vox_return, 1);
    cfg.set(&Ajustes::out_index, Alsa::instancia().altavoz());
    cfg.set(&Ajustes::in_index, Alsa::instancia().microfono());
    // Files from an earlier scenario would otherwise be read as this one's audio.
    QFile::remove(Alsa::instancia().altavoz_raw());
    QFile::remove(Alsa::instancia().defecto_raw());
}

Escenario::~Escenario() {
    // The client goes first, while the event list, ptt, cfg and the master it works with still
    // exist.
    cliente.reset();
}

void Escenario::crear_cliente() {
    // If there already is a client, the new one is built before the old one is destroyed, so both
    // exist for a moment.
    cliente = std::make_unique<DravikClient>(cfg, eventos.callback(), ptt, tiempos, abrir_salida);
}

// Without entrada the port keys the transmitter through RTS; with it, the port is set for
// reception using that control. An empty string from ptt.abrir means no error, hence isEmpty().
bool Escenario::enlazar_radio(const QString& entrada) {
    const QString puerto = QStringLiteral("/dev/ttyFALSO");
    if (entrada.isEmpty()) {
        cfg.set(&Ajustes::txctrl, QStringLiteral("Serial RTS"));
        cfg.set(&Ajustes::tx_port, puerto);
    } else {
        cfg.set(&Ajustes::rxctrl, entrada);
        cfg.set(&Ajustes::rx_port, puerto);
    }
    return ptt.abrir(cfg).isEmpty();
}

bool Escenario::esperar_estado(int estado, std::size_t n) const {
    return eventos
        .esperar<ev::estado>(
            20s, [estado](const ev::estado& e) { return e.estado == estado; }, n)
        .has_value();
}

// The returned jthread joins when destroyed, so a caller that drops it waits for the whole tone.
// The scenario must outlive the thread, which uses its master.
std::jthread Escenario::hablar(std::chrono::milliseconds largo) {
    return std::jthread([this, largo] {
        master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 3,
                        master_prueba::frames_de_tono(500, largo, 0.2)});
    });
}

// A failed ASSERT leaves this method but not the test that called it, so the caller has to check
// for a fatal failure before using estacion.
void Escenario::conectar(const QString& room) {
    if (!cliente) crear_cliente();
    cliente->conectar(room);
    estacion = master->esperar_estacion(20s);
    ASSERT_TRUE(estacion.has_value()) << "the station never reached the master";
    ASSERT_EQ(estacion->room, room);
}

// ---- datagrams and audio ----------------------------------------------------------------

std::vector<master_prueba::Datagrama> filtrar(const std::vector<master_prueba::Datagrama>& lista,
                                              const char* prefijo) {
    std::vector<master_prueba::Datagrama> salida;
    for (const auto& d : lista)
        if (d.empieza(prefijo)) salida.push_back(d);
    return salida;
}

namespace {
int u8(const QByteArray& d, int i) {
    // Where char is signed, byte FF would otherwise come out as -1 and spoil the shifts in seq_de.
    return static_cast<unsigned char>(d[i]);
}
}  // namespace

// Builds the datagram expected on the wire: 4 bytes of tag, 8 of call, 8 of room and 10 of fields
// make a 30-byte header, and the audio follows.
QByteArray dpcm_esperado(const char* call, const char* room, int dmrid, int seq, int tipo,
                         int sesion, const Frame& audio) {
    QByteArray d("DPCM");
    // Exactly 8 bytes are taken from each, so shorter names must come padded to that length.
    d.append(call, 8).append(room, 8);
    // These fill offsets 20 to 29. The dmrid goes high byte first, so 7221001 becomes 110, 47, 9,
    // while seq goes low byte first.
    const int campos[] = {0,
                          0,
                          (dmrid >> 16) & 0xFF,
                          (dmrid >> 8) & 0xFF,
                          dmrid & 0xFF,
                          seq & 0xFF,
                          (seq >> 8) & 0xFF,
                          1,
                          tipo,
                          sesion & 0xFF};
    for (const int b : campos) d.append(static_cast<char>(b));
    for (const std::int16_t m : audio) {
        // Going through unsigned keeps the sign out of the shift: -2 is FFFE and goes out as FE,
        // FF.
        const auto u = static_cast<std::uint16_t>(m);
        d.append(static_cast<char>(u & 0xFF)).append(static_cast<char>(u >> 8));
    }
    return d;
}

// Joins the low byte at 25 with the high byte at 26: 44 and 1 give 300. Like tipo_de and sesion_de
// it does not check the length, so the datagram must hold the full header.
int seq_de(const QByteArray& d) {
    return u8(d, 25) | (u8(d, 26) << 8);
}
int tipo_de(const QByteArray& d) {
    return u8(d, 28);
}
int sesion_de(const QByteArray& d) {
    return u8(d, 29);
}

Frame audio_de(const QByteArray& d) {
    Frame f{};
    // A datagram shorter than the 30-byte header plus 320 bytes of audio gives a silent frame.
    if (d.size() >= 350) std::memcpy(f.data(), d.constData() + 30, 320);
    return f;
}

std::vector<std::int16_t> leer_raw(const QString& path) {
    QFile archivo(path);
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = archivo.readAll();
    // Two bytes make a sample, so an odd last byte, as when the file is still being written, is
    // dropped: 7 bytes give 3 samples.
    std::vector<std::int16_t> m(static_cast<std::size_t>(b.size()) / 2);
    if (!m.empty()) std::memcpy(m.data(), b.constData(), m.size() * 2);
    return m;
}

// Gives the index in samples of the first exact match: {6, 7} in {0, 5, 6, 7} is at 2. An empty
// aguja matches at 0 unless pajar is empty too, which gives nullopt.
std::optional<std::size_t> buscar(const std::vector<std::int16_t>& pajar,
                                  const std::vector<std::int16_t>& aguja) {
    const auto it = std::search(pajar.begin(), pajar.end(), aguja.begin(), aguja.end());
    if (it == pajar.end()) return std::nullopt;
    return static_cast<std::size_t>(it - pajar.begin());
}

}  // namespace banco
