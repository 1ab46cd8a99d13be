// The settings tab while the credential store or the sound system takes its time: the
// window goes on, the operator is told what is awaited, and nothing stored is lost.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "lang/textos.h"
#include "ui/mensajes.h"
#include "ui/tabs/settings/pestana_prueba.h"

namespace {

const lang::Textos& L = lang::english;

// A gate a worker waits at until the test opens it.
struct Compuerta {
    std::mutex mutex;
    std::condition_variable cv;
    bool abierta = true;
    int esperando = 0;

    void cerrar() {
        std::lock_guard lock(mutex);
        abierta = false;
    }
    void abrir() {
        std::lock_guard lock(mutex);
        abierta = true;
        cv.notify_all();
    }
    void pasar() {
        std::unique_lock lock(mutex);
        ++esperando;
        cv.wait(lock, [this] { return abierta; });
        --esperando;
    }
    int en_espera() {
        std::lock_guard lock(mutex);
        return esperando;
    }
};

// A store in memory that makes every question wait at the gate, and can be made to fail.
class AlmacenLento final : public Credenciales {
public:
    AlmacenLento(std::shared_ptr<Compuerta> c, QMap<QString, QString> valores)
        : c_(std::move(c)), valores_(std::move(valores)) {}
    std::optional<QString> leer(const QString& clave) override {
        c_->pasar();
        std::lock_guard lock(mutex_);
        if (caido_ || !valores_.contains(clave)) {
            if (falla_) caido_ = true;
            return std::nullopt;
        }
        return valores_.value(clave);
    }
    bool escribir(const QString& clave, const QString& valor) override {
        c_->pasar();
        std::lock_guard lock(mutex_);
        ++escrituras_;
        valores_.insert(clave, valor);
        return true;
    }
    bool disponible() const override {
        std::lock_guard lock(mutex_);
        return !caido_;
    }
    // Every read from now on ends as a store that does not answer.
    void fallar() {
        std::lock_guard lock(mutex_);
        falla_ = true;
        valores_.clear();
    }
    QMap<QString, QString> valores() const {
        std::lock_guard lock(mutex_);
        return valores_;
    }
    int escrituras() const {
        std::lock_guard lock(mutex_);
        return escrituras_;
    }

private:
    std::shared_ptr<Compuerta> c_;
    mutable std::mutex mutex_;
    QMap<QString, QString> valores_;
    bool falla_ = false;
    bool caido_ = false;
    int escrituras_ = 0;
};

const QMap<QString, QString> GUARDADAS = {
    {"passeQSL", "clave eqsl"}, {"passQRZ", "clave qrz"}, {"apikey_QRZ", "ABCD-1234-EFGH"}};

class Esperas : public prueba::Pestana {
protected:
    // The program's way: credentials read only when first wanted.
    AlmacenLento& con_almacen_lento() {
        auto a = std::make_unique<AlmacenLento>(compuerta, GUARDADAS);
        AlmacenLento& ref = *a;
        almacen = std::move(a);
        credenciales_diferidas = true;
        return ref;
    }
    std::vector<QLineEdit*> claves() {
        return {campo<QLineEdit>("pass_eqsl"), campo<QLineEdit>("pass_qrz"),
                campo<QLineEdit>("apikey_qrz")};
    }
    void TearDown() override {
        compuerta->abrir();
        prueba::Pestana::TearDown();
    }

    std::shared_ptr<Compuerta> compuerta = std::make_shared<Compuerta>();
};

// An eQSL or QRZ upload read the credentials before the tab was first shown: the tab
// shows them all the same, and a save that changes something else leaves them stored.
TEST_F(Esperas, CredentialsReadByAnUploadFirstAreShownAndNotWipedBySave) {
    AlmacenLento& almacen_lento = con_almacen_lento();
    abrir();
    ASSERT_TRUE(cfg->credenciales());  // what the upload does
    tab->show();
    ASSERT_TRUE(reposo());
    const auto campos = claves();
    EXPECT_EQ(campos[0]->text(), "clave eqsl");
    EXPECT_EQ(campos[1]->text(), "clave qrz");
    EXPECT_EQ(campos[2]->text(), "ABCD-1234-EFGH");

    campo<QCheckBox>("beep")->setChecked(true);
    EXPECT_TRUE(guardar().empty());
    EXPECT_EQ(almacen_lento.valores(), GUARDADAS);
    EXPECT_EQ(almacen_lento.escrituras(), 0);

    // A field the operator types in is the one written.
    campos[1]->selectAll();
    QTest::keyClicks(campos[1], "nueva qrz");
    EXPECT_TRUE(guardar().empty());
    QMap<QString, QString> esperado = GUARDADAS;
    esperado["passQRZ"] = "nueva qrz";
    EXPECT_EQ(almacen_lento.valores(), esperado);
    EXPECT_EQ(almacen_lento.escrituras(), 1);
}

// A save before the tab was ever shown writes no credential either.
TEST_F(Esperas, ASaveWithTheCredentialsNeverShownWritesNone) {
    AlmacenLento& almacen_lento = con_almacen_lento();
    abrir();
    ASSERT_TRUE(cfg->credenciales());
    EXPECT_TRUE(guardar().empty());
    EXPECT_EQ(almacen_lento.valores(), GUARDADAS);
    EXPECT_EQ(almacen_lento.escrituras(), 0);
}

TEST_F(Esperas, TheStoreIsAskedOnAWorkerAndTheFieldsSayTheyWait) {
    con_almacen_lento();
    abrir();
    compuerta->cerrar();
    tab->show();
    // The interface thread runs on while the store holds the read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compuerta->en_espera() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->estado_claves->isHidden(); }, 2000));
    EXPECT_EQ(tab->estado_claves->text(), L.CREDENCIALES_LEYENDO);
    for (QLineEdit* e : claves()) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    EXPECT_FALSE(tab->en_reposo());

    compuerta->abrir();
    ASSERT_TRUE(reposo());
    EXPECT_TRUE(tab->estado_claves->isHidden());
    for (QLineEdit* e : claves()) EXPECT_TRUE(e->isEnabled());
    EXPECT_EQ(claves()[0]->text(), "clave eqsl");
    EXPECT_TRUE(tab->sin_almacen->isHidden());

    // Storing waits on a worker too, and says so meanwhile.
    compuerta->cerrar();
    claves()[0]->selectAll();
    QTest::keyClicks(claves()[0], "otra");
    campo<QPushButton>("guardar")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return compuerta->en_espera() == 1; }, 10000));
    EXPECT_EQ(tab->estado_claves->text(), L.CREDENCIALES_GUARDANDO);
    EXPECT_FALSE(tab->estado_claves->isHidden());
    compuerta->abrir();
    ASSERT_TRUE(reposo());
    EXPECT_TRUE(tab->estado_claves->isHidden());
    EXPECT_EQ(cfg->valores().pass_eqsl, "otra");
}

// A store that gives up (an error, or no answer in time) is told where the passwords are
// typed, and the fields stay usable for this run.
TEST_F(Esperas, AStoreThatFailsIsToldAndTheFieldsStayUsable) {
    AlmacenLento& almacen_lento = con_almacen_lento();
    almacen_lento.fallar();
    abrir();
    tab->show();
    ASSERT_TRUE(reposo());
    EXPECT_FALSE(tab->sin_almacen->isHidden());
    EXPECT_EQ(tab->sin_almacen->text(), mensajes::almacen_ausente(L));
    for (QLineEdit* e : claves()) EXPECT_TRUE(e->isEnabled());
}

// Sound devices that take their time: the lists keep the saved devices meanwhile (a save
// keeps them), the tab says what it waits for and then that no answer came, and the lists
// fill once the answer comes.
TEST_F(Esperas, DeviceListsComeFromAWorkerAndAStuckBackEndIsTold) {
    auto sonido = compuerta;
    sonido->cerrar();
    auto pedidas = std::make_shared<std::atomic<int>>(0);
    dispositivos = [sonido, pedidas] {
        ++*pedidas;
        sonido->pasar();
        return SettingsTab::Dispositivos{{"0:mic", "1:dravik_x"}, {"0:altavoz"}};
    };
    espera_dispositivos = std::chrono::milliseconds(100);
    esperar_al_abrir = false;
    abrir(QStringLiteral("[DEFAULTS]\nin_index = 3:dravik_x\nout_index = 5:altavoz\n"));
    tab->show();
    auto* entrada = campo<QComboBox>("in_index");
    auto* salida = campo<QComboBox>("out_index");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sonido->en_espera() == 1; }, 10000));
    EXPECT_FALSE(tab->estado_audio->isHidden());
    EXPECT_EQ(tab->estado_audio->text(), L.AUDIO_BUSCANDO);
    EXPECT_FALSE(entrada->isEnabled());
    EXPECT_EQ(entrada->currentData().toString(), "3:dravik_x");
    EXPECT_EQ(salida->currentData().toString(), "5:altavoz");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tab->estado_audio->text() == L.AUDIO_SIN_RESPUESTA; }, 5000));

    // Saved meanwhile: the devices stay as they were.
    campo<QCheckBox>("beep")->setChecked(true);
    campo<QPushButton>("guardar")->click();
    EXPECT_EQ(en_archivo("DEFAULTS", "in_index"), "3:dravik_x");
    EXPECT_EQ(en_archivo("DEFAULTS", "out_index"), "5:altavoz");
    // Coming back to the tab does not pile another question on the stuck one.
    tab->cargar_dispositivos();
    QTest::qWait(50);
    EXPECT_EQ(pedidas->load(), 1);

    sonido->abrir();
    ASSERT_TRUE(reposo());
    EXPECT_TRUE(tab->estado_audio->isHidden());
    EXPECT_TRUE(entrada->isEnabled());
    EXPECT_EQ(entrada->currentData().toString(), "1:dravik_x");
    EXPECT_EQ(salida->currentData().toString(), "0:altavoz");
    // The next visit asks again.
    tab->cargar_dispositivos();
    ASSERT_TRUE(reposo());
    EXPECT_EQ(pedidas->load(), 2);
}

}  // namespace
