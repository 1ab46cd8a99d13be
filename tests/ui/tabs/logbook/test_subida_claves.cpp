// The first eQSL or QRZ upload reads the credential store on a worker: the window goes on
// while it answers, the operator is told, and the upload goes on with what it read.
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "core/hilos/trabajos.h"
#include "ui/mensajes.h"
#include "ui/tabs/logbook/fixture.h"

namespace {

// Holds every read until opened; then answers from its values, or as a store that gave up.
class AlmacenRetenido final : public Credenciales {
public:
    explicit AlmacenRetenido(bool responde) : responde_(responde) {}
    // Runs on the worker. The wait gives the mutex back while it blocks, so the test's thread can
    // still call esperando(), disponible() and abrir(). Once opened the store stays open, and
    // later reads pass without stopping.
    std::optional<QString> leer(const QString& clave) override {
        std::unique_lock lock(mutex_);
        ++esperando_;
        cv_.wait(lock, [this] { return abierto_; });
        --esperando_;
        if (!responde_) {
            // Set only after the hold ends, so the store counts as available until a read has
            // really given up.
            caido_ = true;
            return std::nullopt;
        }
        if (clave == QLatin1String("passeQSL")) return QStringLiteral("s3cr3t");
        return std::nullopt;
    }
    bool escribir(const QString&, const QString&) override { return true; }
    bool disponible() const override {
        std::lock_guard lock(mutex_);
        return !caido_;
    }
    void abrir() {
        std::lock_guard lock(mutex_);
        abierto_ = true;
        cv_.notify_all();
    }
    int esperando() const {
        std::lock_guard lock(mutex_);
        return esperando_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool abierto_ = false;
    bool responde_;
    bool caido_ = false;
    int esperando_ = 0;
};

class SubidaClaves : public ConPestanaLibro {
protected:
    // Call it before abrir(), so that the tab is built on this configuration. Config owns the
    // store; almacen_ is a plain pointer for the test to steer it, good while cfg_ lives. The user
    // name is set here, which leaves the password as the one thing to be read.
    AlmacenRetenido& con_almacen(bool responde) {
        auto a = std::make_unique<AlmacenRetenido>(responde);
        almacen_ = a.get();
        cfg_ = std::make_unique<Config>(ruta(QStringLiteral("config.ini")), std::move(a),
                                        Config::Credenciales_::al_pedirlas);
        cfg_->set(&Ajustes::user_eqsl, QStringLiteral("usuario"));
        s_.toast = [this](const QString& t, const QString& c) { toasts_.emplace_back(t, c); };
        return *almacen_;
    }
    void TearDown() override {
        // Opened before anything is waited for: a worker still held in leer() would never finish,
        // and the wait below would run out. Jobs must end before the base class takes down what
        // they use.
        if (almacen_) almacen_->abrir();
        tab_.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return ::trabajos().activos() == 0; }, 20000));
        ::trabajos().recoger();
        ConPestanaLibro::TearDown();
    }
    QPushButton* eqsl() {
        for (auto* b : tab_->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("eQSL")) return b;
        ADD_FAILURE() << "no eQSL button";
        return nullptr;
    }

    AlmacenRetenido* almacen_ = nullptr;
    std::vector<std::pair<QString, QString>> toasts_;
};

TEST_F(SubidaClaves, TheFirstUploadWaitsForTheStoreOnAWorker) {
    AlmacenRetenido& almacen = con_almacen(true);
    insertar(contacto("AA1AA"));
    abrir();
    // Answers the upload question, which comes only after the store has been opened.
    guion_.respuestas = {true};
    eqsl()->click();
    // Back at once, the store still holding the read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return almacen.esperando() == 1; }, 10000));
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].first, L.CREDENCIALES_LEYENDO);
    EXPECT_TRUE(guion_.cajas.empty());
    // A second press meanwhile does not ask again.
    eqsl()->click();
    EXPECT_EQ(toasts_.size(), 1u);

    almacen.abrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guion_.cajas.empty(); }, 10000));
    EXPECT_EQ(guion_.cajas[0].tipo, "pregunta");
    EXPECT_TRUE(guion_.cajas[0].texto.startsWith(L.QUESTION_EQSL));
    // Two presses, one upload: the second press was dropped and not queued behind the first.
    ASSERT_EQ(trabajos_.size(), 1u);
    EXPECT_EQ(cfg_->get(&Ajustes::pass_eqsl), "s3cr3t");
}

TEST_F(SubidaClaves, AStoreThatGivesUpIsToldBeforeTheMissingAccount) {
    AlmacenRetenido& almacen = con_almacen(false);
    insertar(contacto("AA1AA"));
    abrir();
    eqsl()->click();
    // The worker may reach leer() before or after this; either way the read ends, as the store
    // stays open.
    almacen.abrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guion_.cajas.empty(); }, 10000));
    // The first toast is the notice that the store is being read, the second the red one that it
    // did not answer. The box about the account follows because the password is missing, and no
    // upload starts.
    ASSERT_EQ(toasts_.size(), 2u);
    EXPECT_EQ(toasts_[1].first, mensajes::almacen_ausente(L));
    EXPECT_EQ(toasts_[1].second, "red");
    EXPECT_EQ(guion_.cajas[0].texto, L.LOGBOOK_NOT_USER_EQSL);
    EXPECT_TRUE(trabajos_.empty());
}

}  // namespace
