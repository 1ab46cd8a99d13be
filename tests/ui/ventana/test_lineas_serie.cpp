// The radio linked on a serial port stays unkeyed from the start until a station is
// heard, whichever way the window builds its tabs. The ports are fakes that behave as the
// system's do: every open raises RTS and DTR, also an open of a port already held.
#include <QComboBox>
#include <QTest>
#include <atomic>
#include <map>
#include <mutex>

#include "core/ptt/serial_ptt.h"
#include "ui/tabs/settings.h"
#include "ui/ventana/ventana_prueba.h"

using namespace std::chrono_literals;
using prueba::esperar;

namespace {

const QString LIBRE = QStringLiteral("/dev/ttyFALSO0");
const QString RADIO = QStringLiteral("/dev/ttyFALSO1");

// The lines of each device, and every fault seen on them.
struct Banco {
    std::mutex mutex;
    struct Dispositivo {
        int abiertos = 0;
        bool rts = false;
        bool dtr = false;
        int llaves = 0;  // times RTS went up while a station was heard
    };
    std::map<QString, Dispositivo> dispositivos;
    std::vector<std::string> faltas;
    // Set just before the master sends the first over.
    std::atomic<bool> oyendo{false};

    void falta(const QString& puerto, const std::string& que) {
        faltas.push_back(que + " on " + puerto.toStdString());
    }
    Dispositivo copia(const QString& puerto) {
        std::lock_guard lock(mutex);
        return dispositivos[puerto];
    }
};

class PuertoDeBanco : public PuertoSerie {
public:
    PuertoDeBanco(QString nombre, Banco& banco) : nombre_(std::move(nombre)), b_(banco) {}
    ~PuertoDeBanco() override { cerrar(); }
    bool abrir() override {
        std::lock_guard lock(b_.mutex);
        auto& d = b_.dispositivos[nombre_];
        // The system raises both lines on every open, and the program holding the port
        // has no say in it.
        if (d.abiertos > 0) b_.falta(nombre_, "opened while the program holds it");
        ++d.abiertos;
        abierto_ = true;
        d.rts = d.dtr = false;  // as the seam promises, right after
        return true;
    }
    void rts(bool on) override { linea(on, true); }
    void dtr(bool on) override { linea(on, false); }
    bool cts() override { return false; }
    bool dsr() override { return false; }
    bool cd() override { return false; }
    void cerrar() override {
        std::lock_guard lock(b_.mutex);
        if (!std::exchange(abierto_, false)) return;
        --b_.dispositivos[nombre_].abiertos;
    }

private:
    void linea(bool on, bool es_rts) {
        std::lock_guard lock(b_.mutex);
        auto& d = b_.dispositivos[nombre_];
        if (on && nombre_ == RADIO) {
            if (!es_rts) b_.falta(nombre_, "DTR raised");
            if (es_rts && !b_.oyendo) b_.falta(nombre_, "RTS raised before any station was heard");
            if (es_rts && b_.oyendo) ++d.llaves;
        }
        (es_rts ? d.rts : d.dtr) = on;
    }
    QString nombre_;
    Banco& b_;
    bool abierto_ = false;
};

class LineasSerie : public prueba::Ventana {
protected:
    void SetUp() override {
        prueba::Ventana::SetUp();
        cfg->set(&Ajustes::txctrl, QStringLiteral("Serial RTS"));
        cfg->set(&Ajustes::tx_port, RADIO);
        entorno.puertos_serie = [this](const QString& nombre) {
            return std::make_unique<PuertoDeBanco>(nombre, banco);
        };
        entorno.candidatos_puertos = [] { return QStringList{LIBRE, RADIO}; };
    }

    // From the window's start to the end of the first over heard.
    void hasta_el_primer_over() {
        con_master();
        abrir();
        ASSERT_TRUE(esperar([&] { return ventana->pestanas_completas(); }));
        // The probe still offers the port the program holds.
        auto* tx_port = ventana->settings_tab()->findChild<QComboBox*>(QStringLiteral("tx_port"));
        ASSERT_NE(tx_port, nullptr);
        EXPECT_GE(tx_port->findText(RADIO), 0);
        EXPECT_EQ(tx_port->currentText(), RADIO);
        conectar();
        ASSERT_TRUE(esperar([&] {
            const auto e = master->estaciones();
            return !e.empty() && e.front().room == QLatin1String("A");
        }));
        // Time for anything late at start-up to reach the lines.
        QTest::qWait(300);
        EXPECT_FALSE(banco.copia(RADIO).rts);
        EXPECT_FALSE(banco.copia(RADIO).dtr);

        banco.oyendo = true;
        master->emitir({QStringLiteral("LU7VOZ"), QStringLiteral("A"), 3,
                        master_prueba::frames_de_tono(600, 400ms, 0.3)});
        ASSERT_TRUE(esperar([&] { return banco.copia(RADIO).llaves > 0; }));
        ASSERT_TRUE(esperar([&] { return !banco.copia(RADIO).rts; }));
        std::lock_guard lock(banco.mutex);
        EXPECT_TRUE(banco.faltas.empty()) << testing::PrintToString(banco.faltas);
    }

    Banco banco;
};

TEST_F(LineasSerie, FirstStartKeysTheRadioOnlyWhileAStationIsHeard) {
    hasta_el_primer_over();
}

TEST_F(LineasSerie, LaterStartWithTheTabsBuiltAfterTheFirstFrameKeysNothingEither) {
    abrir();
    ASSERT_TRUE(esperar([&] { return ventana->isVisible(); }));
    ventana->resize(ventana->size() + QSize(40, 30));
    ventana->close();
    ventana.reset();
    ASSERT_FALSE(cfg->get(&Ajustes::ventana).isEmpty());
    {
        std::lock_guard lock(banco.mutex);
        ASSERT_TRUE(banco.faltas.empty()) << testing::PrintToString(banco.faltas);
    }
    entorno.diferir_pestanas = true;
    hasta_el_primer_over();
}

}  // namespace
