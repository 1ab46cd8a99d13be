/*
 * Keys a radio through RTS or DTR of a serial port and reads its input lines, on ports made by a
 * factory. SerialPTT holds the open ports as shared Linea objects: salida and entrada copy a
 * pointer under mutex_, let that lock go and then work under the Linea's own mutex. A Linea closed
 * meanwhile stays alive for its holder but ignores the call. The free functions at the end list
 * candidate port names and find the usable ones by opening them.
 */
#include "core/ptt/serial_ptt.h"

#include <libserialport.h>

#include <QFile>

#include "core/config.h"
#include "core/plataforma/plataforma.h"

namespace {

const QString SERIAL_RTS = QStringLiteral("Serial RTS");
const QString SERIAL_DTR = QStringLiteral("Serial DTR");

// Owns one sp_port. port_ is non-null from a successful look-up until cerrar(), and abierto_ is
// true only while the port is open, so line calls on a closed port do nothing and reads give
// false.
class PuertoLibserialport : public PuertoSerie {
public:
    explicit PuertoLibserialport(QString nombre) : nombre_(std::move(nombre)) {}
    ~PuertoLibserialport() override { cerrar(); }

    bool abrir() override {
        // A second abrir() must free the old handle first, or overwriting port_ would leak it.
        cerrar();
        if (sp_get_port_by_name(QFile::encodeName(nombre_).constData(), &port_) != SP_OK) {
            port_ = nullptr;
            return false;
        }
        if (sp_open(port_, SP_MODE_READ_WRITE) != SP_OK) {
            sp_free_port(port_);
            port_ = nullptr;
            return false;
        }
        // Set before the lines are configured, so that cerrar() on their failure closes the port
        // as well as freeing it.
        abierto_ = true;
        // No handshaking, so that RTS and DTR are ours to drive. The system raised both on
        // opening: a radio keyed by either must not stay keyed.
        if (sp_set_flowcontrol(port_, SP_FLOWCONTROL_NONE) != SP_OK ||
            sp_set_rts(port_, SP_RTS_OFF) != SP_OK || sp_set_dtr(port_, SP_DTR_OFF) != SP_OK) {
            cerrar();
            return false;
        }
        return true;
    }

    // A line that cannot be set (an adapter pulled out) has nothing to report to.
    void rts(bool on) override {
        if (abierto_) sp_set_rts(port_, on ? SP_RTS_ON : SP_RTS_OFF);
    }
    void dtr(bool on) override {
        if (abierto_) sp_set_dtr(port_, on ? SP_DTR_ON : SP_DTR_OFF);
    }
    bool cts() override { return senal(SP_SIG_CTS); }
    bool dsr() override { return senal(SP_SIG_DSR); }
    bool cd() override { return senal(SP_SIG_DCD); }

    void cerrar() override {
        if (port_ == nullptr) return;
        if (abierto_) sp_close(port_);
        sp_free_port(port_);
        port_ = nullptr;
        abierto_ = false;
    }

private:
    bool senal(sp_signal cual) {
        if (!abierto_) return false;
        sp_signal senales{};
        // The lines come back as a bit mask; a failed read counts as a line that is not raised.
        return sp_get_signals(port_, &senales) == SP_OK && (senales & cual) != 0;
    }

    QString nombre_;
    sp_port* port_ = nullptr;
    bool abierto_ = false;
};

}  // namespace

std::unique_ptr<PuertoSerie> puerto_sistema(const QString& nombre) {
    return std::make_unique<PuertoLibserialport>(nombre);
}

// One open port and the lock that serialises its line calls: the state thread keys it
// while the VOX thread reads it.
struct SerialPTT::Linea {
    // With one port for both directions rx_ and tx_ are the same Linea, so this lock covers
    // reading and keying alike.
    std::mutex mutex;
    QString nombre;
    std::unique_ptr<PuertoSerie> puerto;
    bool abierto = true;

    void escribir(const QString& modo, bool on) {
        std::lock_guard lock(mutex);
        if (abierto) fijar(modo, on);
    }
    // The radio is released before the port goes, under one lock, so that no key from
    // another thread can slip in between.
    void cerrar(const QString& modo, bool soltar) {
        std::lock_guard lock(mutex);
        if (!abierto) return;  // the same port serving both directions
        if (soltar) fijar(modo, false);
        puerto->cerrar();
        abierto = false;
    }

private:
    // Expects mutex to be held. A mode other than the two names, such as "Manual", moves no line.
    void fijar(const QString& modo, bool on) {
        if (modo == SERIAL_RTS) puerto->rts(on);
        if (modo == SERIAL_DTR) puerto->dtr(on);
    }
};

SerialPTT::SerialPTT(FabricaPuertos fabrica) : fabrica_(std::move(fabrica)) {}

SerialPTT::~SerialPTT() {
    cerrar();
}

QStringList SerialPTT::abrir(const Config& cfg) {
    // The old ports go first: a name used again could fail to open while this object still holds
    // it.
    cerrar();
    const Ajustes ajustes = cfg.valores();
    QStringList fallidos;
    auto abrir_una = [&](const QString& nombre) -> std::shared_ptr<Linea> {
        std::unique_ptr<PuertoSerie> puerto = fabrica_(nombre);
        if (puerto && puerto->abrir()) {
            auto linea = std::make_shared<Linea>();
            linea->nombre = nombre;
            linea->puerto = std::move(puerto);
            return linea;
        }
        fallidos << nombre;
        return nullptr;
    };

    std::shared_ptr<Linea> rx;
    std::shared_ptr<Linea> tx;
    if (!ajustes.rx_port.isEmpty()) rx = abrir_una(ajustes.rx_port);
    if (!ajustes.tx_port.isEmpty()) {
        // With "COM3" in both settings the port is opened once and shared. If that open failed, tx
        // is null too and the name is reported once.
        tx = ajustes.tx_port == ajustes.rx_port ? rx : abrir_una(ajustes.tx_port);
    }
    // A shared port is left out, since raising its RTS or DTR would key the transmitter.
    if (rx && rx != tx) {
        // Nothing keys a radio here; the lines are up as the serial layer leaves them
        // elsewhere.
        rx->puerto->rts(true);
        rx->puerto->dtr(true);
    }
    {
        // Ports and mode change under one lock, so salida never pairs a new port with the old
        // mode.
        std::lock_guard lock(mutex_);
        modo_tx_ = ajustes.txctrl;
        rx_ = std::move(rx);
        tx_ = std::move(tx);
    }
    if (!ajustes.tx_port.isEmpty()) salida(false);
    return fallidos;
}

void SerialPTT::salida(bool on) {
    std::shared_ptr<Linea> tx;
    QString modo;
    {
        std::lock_guard lock(mutex_);
        tx = tx_;
        modo = modo_tx_;
    }
    if (tx) tx->escribir(modo, on);
}

bool SerialPTT::entrada(const QString& mode) {
    std::shared_ptr<Linea> rx;
    {
        std::lock_guard lock(mutex_);
        rx = rx_;
    }
    if (!rx) return false;
    // Held through the check and the read, so that cerrar() cannot close the port between them.
    std::lock_guard lock(rx->mutex);
    if (!rx->abierto) return false;
    if (mode == QLatin1String("Serial CD")) return rx->puerto->cd();
    if (mode == QLatin1String("Serial CTS")) return rx->puerto->cts();
    if (mode == QLatin1String("Serial DSR")) return rx->puerto->dsr();
    return false;
}

void SerialPTT::cerrar() {
    std::shared_ptr<Linea> rx;
    std::shared_ptr<Linea> tx;
    QString modo;
    {
        std::lock_guard lock(mutex_);
        // The pointers are taken out, so a second cerrar(), such as the destructor's after an
        // explicit one, finds nothing to do.
        rx = std::exchange(rx_, nullptr);
        tx = std::exchange(tx_, nullptr);
        modo = modo_tx_;
    }
    // The output goes first: on a shared port, closing through rx would mark the Linea closed and
    // the release would be skipped.
    if (tx) tx->cerrar(modo, true);
    if (rx) rx->cerrar(modo, false);
}

bool SerialPTT::tx() const {
    std::lock_guard lock(mutex_);
    return tx_ != nullptr;
}

QStringList SerialPTT::sondear(const QStringList& candidatos) {
    // The held names are copied so that mutex_ is free while the candidates are opened, and keying
    // can go on meanwhile.
    QStringList propios;
    {
        std::lock_guard lock(mutex_);
        for (const auto& l : {rx_, tx_})
            if (l) propios << l->nombre;
    }
    QStringList abiertos;
    for (const QString& nombre : candidatos) {
        if (propios.contains(nombre)) {
            abiertos << nombre;
            continue;
        }
        std::unique_ptr<PuertoSerie> puerto = fabrica_(nombre);
        if (puerto && puerto->abrir()) {
            puerto->cerrar();
            abiertos << nombre;
        }
    }
    return abiertos;
}

Plataforma plataforma_actual() {
    switch (plataforma::actual()) {
        case plataforma::Sistema::windows:
            return Plataforma::Windows;
        case plataforma::Sistema::linux_:
            return Plataforma::Linux;
        case plataforma::Sistema::macos:
            return Plataforma::MacOS;
        case plataforma::Sistema::otro:
            break;
    }
    return Plataforma::Otra;
}

QStringList candidatos_serie(Plataforma plataforma) {
    QStringList candidatos;
    switch (plataforma) {
        case Plataforma::Windows:
            for (int i = 1; i <= 256; ++i) candidatos << QStringLiteral("COM%1").arg(i);
            break;
        case Plataforma::Linux:
            // The letter after tty is required: "/dev/ttyUSB0" matches, while a virtual console
            // such as "/dev/tty1" does not.
            candidatos = plataforma::rutas_que_casan("/dev/tty[A-Za-z]*");
            break;
        case Plataforma::MacOS:
            candidatos = plataforma::rutas_que_casan("/dev/tty.*");
            break;
        case Plataforma::Otra:
            break;
    }
    return candidatos;
}

// Unlike SerialPTT::sondear, this has no knowledge of ports already held and tries to open every
// candidate.
QStringList serial_ports(const QStringList& candidatos, const FabricaPuertos& fabrica) {
    QStringList abiertos;
    for (const QString& nombre : candidatos) {
        std::unique_ptr<PuertoSerie> puerto = fabrica(nombre);
        if (puerto && puerto->abrir()) {
            puerto->cerrar();
            abiertos << nombre;
        }
    }
    return abiertos;
}

QStringList serial_ports() {
    return serial_ports(candidatos_serie(plataforma_actual()), puerto_sistema);
}

QStringList puertos(const Config& cfg, const std::function<QStringList()>& sondear) {
    // Tested before sondear() is called, so that no port is touched in this case.
    if (cfg.get(&Ajustes::wine) == QLatin1String("1")) return {};
    QStringList lista = sondear();
    // Text order puts "COM10" before "COM2".
    lista.sort();
    return lista;
}
