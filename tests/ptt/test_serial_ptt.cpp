// Serial PTT lines over a fake port that logs every line call, and one real open.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/config.h"
#include "core/credenciales.h"
#include "core/ptt/serial_ptt.h"

namespace {

// What happened to the fake ports, in order: "open P", "rts P 0", "cts P", "close P"...
struct Registro {
    // Guards pasos, and the line maps while leer reads them. The tests fill que_fallan and the
    // maps without it, so that has to happen while no other thread is using a port.
    std::mutex mutex;
    std::vector<std::string> pasos;
    std::set<QString> que_fallan;
    std::map<QString, bool> cts, dsr, cd;
    // Calls now running on the fake ports that share this Registro. The count is per log and not
    // per port, so calls on two different ports at once would set solapados too.
    std::atomic<int> dentro{0};
    std::atomic<bool> solapados{false};

    void anotar(const QString& puerto, const std::string& que) {
        std::lock_guard lock(mutex);
        pasos.push_back(que + " " + puerto.toStdString());
    }
    // Empties the log as it returns it, so each check sees only the steps since the previous
    // tomar. Tests drop the result to discard setup steps.
    std::vector<std::string> tomar() {
        std::lock_guard lock(mutex);
        return std::exchange(pasos, {});
    }
};

class PuertoFalso : public PuertoSerie {
public:
    PuertoFalso(QString nombre, Registro& registro) : nombre_(std::move(nombre)), r_(registro) {}
    // The attempt is logged before the result is known, so a port that fails still leaves an
    // "open" step.
    bool abrir() override {
        Dentro d(r_);
        r_.anotar(nombre_, "open");
        return !r_.que_fallan.contains(nombre_);
    }
    void rts(bool on) override {
        Dentro d(r_);
        r_.anotar(nombre_, on ? "rts1" : "rts0");
    }
    void dtr(bool on) override {
        Dentro d(r_);
        r_.anotar(nombre_, on ? "dtr1" : "dtr0");
    }
    bool cts() override { return leer("cts", r_.cts); }
    bool dsr() override { return leer("dsr", r_.dsr); }
    bool cd() override { return leer("cd", r_.cd); }
    void cerrar() override {
        Dentro d(r_);
        r_.anotar(nombre_, "close");
    }

private:
    // Flags two calls on the same port that overlap in time.
    struct Dentro {
        explicit Dentro(Registro& r) : r_(r) {
            // fetch_add returns the count before this call: 0 means nobody was inside, anything
            // else means an overlap. The yield then gives other threads a chance to enter while
            // this call is still counted.
            if (r_.dentro.fetch_add(1) != 0) r_.solapados = true;
            std::this_thread::yield();
        }
        ~Dentro() { r_.dentro.fetch_sub(1); }
        Registro& r_;
    };
    bool leer(const char* linea, std::map<QString, bool>& estado) {
        Dentro d(r_);
        r_.anotar(nombre_, linea);
        // Locked only after anotar has returned, since anotar takes the same non-recursive mutex.
        // The lock is needed even to read: operator[] inserts false for a port that no test has
        // set.
        std::lock_guard lock(r_.mutex);
        return estado[nombre_];
    }
    QString nombre_;
    Registro& r_;
};

class SerialPttTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        cfg = std::make_unique<Config>(dir.filePath("config.ini"), credenciales_en_memoria());
    }
    // Every port made here writes to the fixture's registro, so the log can still be read after a
    // SerialPTT has destroyed its ports.
    FabricaPuertos fabrica() {
        return [this](const QString& nombre) {
            return std::make_unique<PuertoFalso>(nombre, registro);
        };
    }
    void ajustes(const QString& rx, const QString& tx, const QString& txctrl) {
        cfg->set(&Ajustes::rx_port, rx);
        cfg->set(&Ajustes::tx_port, tx);
        cfg->set(&Ajustes::txctrl, txctrl);
    }
    using Pasos = std::vector<std::string>;

    QTemporaryDir dir;
    std::unique_ptr<Config> cfg;
    Registro registro;
};

TEST_F(SerialPttTest, SamePortForBothDirectionsIsOpenedAndClosedOnce) {
    ajustes("/dev/ttyUSB0", "/dev/ttyUSB0", "Serial RTS");
    SerialPTT ptt(fabrica());
    EXPECT_TRUE(ptt.abrir(*cfg).isEmpty());
    EXPECT_TRUE(ptt.tx());
    // Keying line released right after opening.
    EXPECT_EQ(registro.tomar(), (Pasos{"open /dev/ttyUSB0", "rts0 /dev/ttyUSB0"}));

    registro.cts["/dev/ttyUSB0"] = true;
    EXPECT_TRUE(ptt.entrada("Serial CTS"));
    ptt.salida(true);
    ptt.salida(false);
    EXPECT_EQ(registro.tomar(),
              (Pasos{"cts /dev/ttyUSB0", "rts1 /dev/ttyUSB0", "rts0 /dev/ttyUSB0"}));

    // The line is dropped again before closing even though salida(false) already did it. After
    // that, keying, reading and a second cerrar must add no steps.
    ptt.cerrar();
    EXPECT_FALSE(ptt.tx());
    EXPECT_EQ(registro.tomar(), (Pasos{"rts0 /dev/ttyUSB0", "close /dev/ttyUSB0"}));
    ptt.salida(true);
    EXPECT_FALSE(ptt.entrada("Serial CTS"));
    ptt.cerrar();
    EXPECT_TRUE(registro.tomar().empty());
}

TEST_F(SerialPttTest, KeyingModesDriveTheirOwnLineOnly) {
    struct Caso {
        const char* txctrl;
        Pasos al_abrir;
        Pasos al_salir;  // salida(true), then cerrar
    };
    const std::vector<Caso> casos{
        {"Serial RTS", {"open B", "rts0 B"}, {"rts1 B", "rts0 B", "close B"}},
        {"Serial DTR", {"open B", "dtr0 B"}, {"dtr1 B", "dtr0 B", "close B"}},
        // A hand-edited file: the port is opened, no line is ever changed.
        {"Manual", {"open B"}, {"close B"}},
        {"Serial CTS", {"open B"}, {"close B"}},
    };
    for (const auto& c : casos) {
        ajustes("", "B", c.txctrl);
        SerialPTT ptt(fabrica());
        EXPECT_TRUE(ptt.abrir(*cfg).isEmpty()) << c.txctrl;
        EXPECT_TRUE(ptt.tx()) << c.txctrl;
        EXPECT_EQ(registro.tomar(), c.al_abrir) << c.txctrl;
        // With "Serial DTR" this logs dtr1, and cerrar then adds dtr0 and close; any rts step
        // would break the exact match. The modes that drive no line log nothing until close.
        ptt.salida(true);
        ptt.cerrar();
        EXPECT_EQ(registro.tomar(), c.al_salir) << c.txctrl;
    }
}

TEST_F(SerialPttTest, InputModesReadTheirOwnLine) {
    ajustes("A", "", "Manual");
    SerialPTT ptt(fabrica());
    EXPECT_FALSE(ptt.tx());
    EXPECT_FALSE(ptt.entrada("Serial CD"));  // nothing open yet
    ASSERT_TRUE(ptt.abrir(*cfg).isEmpty());
    EXPECT_FALSE(ptt.tx());
    // Nothing keys a radio on an input-only port: its lines are up, as an interface wired
    // to draw its supply from them expects.
    EXPECT_EQ(registro.tomar(), (Pasos{"open A", "rts1 A", "dtr1 A"}));

    registro.cd["A"] = true;
    registro.dsr["A"] = false;
    registro.cts["A"] = true;
    EXPECT_TRUE(ptt.entrada("Serial CD"));
    EXPECT_FALSE(ptt.entrada("Serial DSR"));
    EXPECT_TRUE(ptt.entrada("Serial CTS"));
    // These modes name no input line, so the answer is false without touching the port, and the
    // log below holds just three reads.
    EXPECT_FALSE(ptt.entrada("VOX"));
    EXPECT_FALSE(ptt.entrada("Manual"));
    EXPECT_EQ(registro.tomar(), (Pasos{"cd A", "dsr A", "cts A"}));
    ptt.salida(true);  // no output port
    EXPECT_TRUE(registro.tomar().empty());
}

TEST_F(SerialPttTest, PortsThatFailToOpenAreListedOnceAndLeftClosed) {
    registro.que_fallan = {"COM7"};
    struct Caso {
        QString rx, tx;
        QStringList fallidos;
        bool tx_abierto;
    };
    // Each case gives rx, tx, the ports reported as failed and whether output is usable. A failed
    // input does not stop the output from opening, and COM7 used for both is reported once.
    const std::vector<Caso> casos{
        {"COM3", "COM7", {"COM7"}, false},
        {"COM7", "COM3", {"COM7"}, true},
        {"COM7", "COM7", {"COM7"}, false},
        {"", "", {}, false},
    };
    for (const auto& c : casos) {
        ajustes(c.rx, c.tx, "Serial DTR");
        SerialPTT ptt(fabrica());
        EXPECT_EQ(ptt.abrir(*cfg), c.fallidos) << c.rx.toStdString() << "/" << c.tx.toStdString();
        EXPECT_EQ(ptt.tx(), c.tx_abierto);
        registro.tomar();
        ptt.salida(true);
        const Pasos pasos = registro.tomar();
        // With COM3 as output, salida(true) logs the single step "dtr1 COM3"; without an open
        // output it logs nothing.
        EXPECT_EQ(pasos.size(), c.tx_abierto ? 1u : 0u);
    }
}

TEST_F(SerialPttTest, OpeningAgainClosesWhatWasOpen) {
    ajustes("A", "B", "Serial RTS");
    SerialPTT ptt(fabrica());
    ptt.abrir(*cfg);
    ptt.salida(true);
    registro.tomar();
    ajustes("C", "C", "Serial DTR");
    EXPECT_TRUE(ptt.abrir(*cfg).isEmpty());
    // Everything old is closed before anything new is opened, starting with the keyed output B so
    // that the radio is released first. C serves both directions and is opened once.
    EXPECT_EQ(registro.tomar(), (Pasos{"rts0 B", "close B", "close A", "open C", "dtr0 C"}));
}

// Opening a port again raises its lines whoever holds it: the probe leaves the program's
// own ports alone and still offers them.
TEST_F(SerialPttTest, ProbingNeverOpensAPortItHolds) {
    ajustes("A", "B", "Serial RTS");
    SerialPTT ptt(fabrica());
    ASSERT_TRUE(ptt.abrir(*cfg).isEmpty());
    registro.que_fallan = {"D"};
    registro.tomar();
    // A and B are held, so they are listed without an open. C is opened and closed at once; D
    // fails, so it is neither listed nor closed.
    EXPECT_EQ(ptt.sondear({"A", "B", "C", "D"}), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(registro.tomar(), (Pasos{"open C", "close C", "open D"}));
    ptt.cerrar();
    registro.tomar();
    // After cerrar nothing is held, so the same two ports are now really opened and closed.
    EXPECT_EQ(ptt.sondear({"A", "B"}), (QStringList{"A", "B"}));
    EXPECT_EQ(registro.tomar(), (Pasos{"open A", "close A", "open B", "close B"}));
}

TEST_F(SerialPttTest, DestructorReleasesTheRadioBeforeClosing) {
    ajustes("", "/dev/ttyS0", "Serial DTR");
    {
        SerialPTT ptt(fabrica());
        ptt.abrir(*cfg);
        ptt.salida(true);
        // Drops the opening and keying steps, so that what is read after the scope comes from the
        // destructor alone.
        registro.tomar();
    }
    EXPECT_EQ(registro.tomar(), (Pasos{"dtr0 /dev/ttyS0", "close /dev/ttyS0"}));
}

// The state thread keys the port while the VOX thread reads it, and the window closes it.
TEST_F(SerialPttTest, LineCallsOnASharedPortNeverOverlap) {
    ajustes("P", "P", "Serial RTS");
    SerialPTT ptt(fabrica());
    ASSERT_TRUE(ptt.abrir(*cfg).isEmpty());
    std::atomic<bool> parar{false};
    std::thread estado([&] {
        // Alternates the line so that cerrar may arrive with the radio keyed or released; the last
        // step before the close must be rts0 either way.
        for (bool on = true; !parar.load(); on = !on) ptt.salida(on);
    });
    std::thread vox([&] {
        while (!parar.load()) ptt.entrada("Serial CTS");
    });
    // The main thread competes as a third caller, reading another line and releasing the output
    // while the other two run.
    for (int i = 0; i < 2000; ++i) {
        ptt.entrada("Serial DSR");
        ptt.salida(false);
    }
    ptt.cerrar();  // while both threads still run
    const Pasos tras_cerrar = [&] {
        // Leaves both threads 20 ms to keep calling after the close, so a late line call would
        // show up behind "close P" in this log.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return registro.tomar();
    }();
    parar = true;
    estado.join();
    vox.join();
    // Checked only after both joins: an ASSERT that returned earlier would destroy joinable
    // threads and terminate the program.
    EXPECT_FALSE(registro.solapados.load());
    // Once closed, the port is never touched again and the radio was left released.
    const auto cierre = std::find(tras_cerrar.begin(), tras_cerrar.end(), "close P");
    ASSERT_NE(cierre, tras_cerrar.end());
    EXPECT_EQ(cierre + 1, tras_cerrar.end());
    ASSERT_NE(cierre, tras_cerrar.begin());
    EXPECT_EQ(*(cierre - 1), "rts0 P");
    EXPECT_TRUE(registro.tomar().empty());
}

TEST_F(SerialPttTest, PortListForTheSettingsTab) {
    int sondeos = 0;
    auto sondear = [&] {
        ++sondeos;
        return QStringList{"COM2", "COM10", "COM1", "/dev/ttyUSB0"};
    };
    // The order is that of plain text, not of port numbers: "/" sorts before "C", and COM10 comes
    // before COM2.
    EXPECT_EQ(puertos(*cfg, sondear), (QStringList{"/dev/ttyUSB0", "COM1", "COM10", "COM2"}));
    EXPECT_EQ(sondeos, 1);
    cfg->set(&Ajustes::wine, QStringLiteral("1"));
    EXPECT_TRUE(puertos(*cfg, sondear).isEmpty());
    EXPECT_EQ(sondeos, 1);  // nothing probed under Wine
}

TEST_F(SerialPttTest, ProbingKeepsThePortsThatOpenAndClosesThemAtOnce) {
    const QStringList windows = candidatos_serie(Plataforma::Windows);
    ASSERT_EQ(windows.size(), 256);
    EXPECT_EQ(windows.front(), "COM1");
    EXPECT_EQ(windows.back(), "COM256");
    EXPECT_TRUE(candidatos_serie(Plataforma::Otra).isEmpty());

    QStringList fallan;
    for (const QString& c : windows) {
        // Leaves three ports that open, the last candidate among them, so a probe that stopped
        // early would miss COM256.
        if (c != "COM2" && c != "COM10" && c != "COM256") fallan << c;
    }
    registro.que_fallan = {fallan.begin(), fallan.end()};
    // serial_ports keeps the order of the candidates, whereas puertos below sorts the same three
    // as text.
    EXPECT_EQ(serial_ports(windows, fabrica()), (QStringList{"COM2", "COM10", "COM256"}));
    const Pasos pasos = registro.tomar();
    EXPECT_EQ(
        std::count_if(pasos.begin(), pasos.end(), [](auto& p) { return p.rfind("open", 0) == 0; }),
        256);
    EXPECT_EQ(std::count(pasos.begin(), pasos.end(), "close COM10"), 1);
    EXPECT_EQ(std::count(pasos.begin(), pasos.end(), "close COM256"), 1);
    EXPECT_EQ(puertos(*cfg, [&] { return serial_ports(windows, fabrica()); }),
              (QStringList{"COM10", "COM2", "COM256"}));
}

TEST_F(SerialPttTest, LinuxCandidatesFollowTheTtyPattern) {
    for (const QString& c : candidatos_serie(Plataforma::Linux)) {
        EXPECT_TRUE(c.startsWith("/dev/tty")) << c.toStdString();
        // "/dev/tty" has 8 characters, so index 8 is the first one after it. /dev/ttyUSB0 passes,
        // while /dev/tty and the console /dev/tty1 do not. A machine with no candidates passes
        // too.
        EXPECT_TRUE(c.size() > 8 && c[8].isLetter()) << c.toStdString();
    }
}

TEST_F(SerialPttTest, AMissingPortFailsToOpenForReal) {
    // A path inside the fresh temporary directory, where no such device exists, so the real open
    // has to fail.
    const QString falta = dir.filePath("ttyDRAVIK0");
    EXPECT_FALSE(puerto_sistema(falta)->abrir());
    ajustes(falta, falta, "Serial RTS");
    SerialPTT ptt;
    EXPECT_EQ(ptt.abrir(*cfg), QStringList{falta});
    EXPECT_FALSE(ptt.tx());
    EXPECT_FALSE(ptt.entrada("Serial CTS"));
    // With no port open, keying and closing simply have to return.
    ptt.salida(true);
    ptt.cerrar();
}

}  // namespace
