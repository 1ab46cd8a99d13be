#pragma once
// The serial modem lines that link a radio: RTS or DTR keys its transmitter while a
// station is received, and its CD, CTS or DSR line asks us to transmit. Only the control
// lines are used, never the data lines.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class Config;

// One serial port, by name. The seam under SerialPTT: libserialport in the program, a fake
// in tests. Not thread-safe by itself; SerialPTT serialises the calls.
class PuertoSerie {
public:
    virtual ~PuertoSerie() = default;
    // Opens with flow control off and both RTS and DTR released (the system raises them on
    // every open; they are dropped at once). False on any failure.
    virtual bool abrir() = 0;
    virtual void rts(bool on) = 0;
    virtual void dtr(bool on) = 0;
    virtual bool cts() = 0;
    virtual bool dsr() = 0;
    virtual bool cd() = 0;
    virtual void cerrar() = 0;
};

using FabricaPuertos = std::function<std::unique_ptr<PuertoSerie>(const QString& nombre)>;

// A port of the operating system through libserialport.
std::unique_ptr<PuertoSerie> puerto_sistema(const QString& nombre);

class SerialPTT {
public:
    explicit SerialPTT(FabricaPuertos fabrica = puerto_sistema);
    // Releases the keying line and closes the ports.
    ~SerialPTT();
    SerialPTT(const SerialPTT&) = delete;
    SerialPTT& operator=(const SerialPTT&) = delete;

    // Opens rx_port and tx_port (one port when they are the same). The output port's lines
    // stay released until a station is received; an input-only port gets RTS and DTR up, as
    // a contact interface may take its supply from them. Returns the names of the ports
    // that failed to open.
    QStringList abrir(const Config& cfg);
    // Keys (on) or releases the radio on the line of txctrl; nothing without an open port
    // or in another mode.
    void salida(bool on);
    // State of the input line that `mode` names ("Serial CD", "Serial CTS", "Serial DSR");
    // false for another mode or without an open port.
    bool entrada(const QString& mode);
    // Releases the keying line, then closes each open port once.
    void cerrar();
    // An output port is open.
    bool tx() const;
    // The candidates that can be opened now. A port this object holds open is listed
    // without being opened again: opening it would raise its lines under the radio.
    QStringList sondear(const QStringList& candidatos);

private:
    struct Linea;
    FabricaPuertos fabrica_;
    mutable std::mutex mutex_;  // guards rx_, tx_ and modo_tx_
    std::shared_ptr<Linea> rx_;
    std::shared_ptr<Linea> tx_;
    QString modo_tx_ = QStringLiteral("Manual");
};

enum class Plataforma { Windows, Linux, MacOS, Otra };
Plataforma plataforma_actual();

// Candidate port names of a platform: COM1..COM256 on Windows, the matching /dev/tty
// paths on Linux and macOS (read from the file system), none elsewhere.
QStringList candidatos_serie(Plataforma plataforma);

// Candidates that open and close cleanly now.
QStringList serial_ports(const QStringList& candidatos, const FabricaPuertos& fabrica);
QStringList serial_ports();

// Ports for the settings tab, sorted as text; none when running under Wine.
QStringList puertos(
    const Config& cfg, const std::function<QStringList()>& sondear = [] { return serial_ports(); });
