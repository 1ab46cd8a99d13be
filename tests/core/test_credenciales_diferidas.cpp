// Settings read with the credential store left alone until a credential is asked for.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <thread>

#include "core/ayudas.h"
#include "core/config.h"
#include "core/credenciales.h"

namespace {

// The Config owns the store through a unique_ptr, so the test shares this record with it and can
// still see what was asked and written.
struct Registro {
    QMap<QString, QString> valores;
    int lecturas = 0;
    int escrituras = 0;
};

// A store that counts every question it is asked.
class Contador final : public Credenciales {
public:
    explicit Contador(std::shared_ptr<Registro> r) : r_(std::move(r)) {}
    std::optional<QString> leer(const QString& clave) override {
        ++r_->lecturas;
        // A key that was never stored gives nullopt, which stays distinct from a key stored with
        // an empty value.
        if (!r_->valores.contains(clave)) return std::nullopt;
        return r_->valores.value(clave);
    }
    bool escribir(const QString& clave, const QString& valor) override {
        ++r_->escrituras;
        r_->valores.insert(clave, valor);
        return true;
    }
    bool disponible() const override { return true; }

private:
    std::shared_ptr<Registro> r_;
};

class Diferidas : public ::testing::Test {
protected:
    // The file has to be written before the Config is built on it. Each call hands the same r_ to
    // a new Contador, so counts and stored values add up across calls within one test.
    std::unique_ptr<Config> abrir(const QString& texto) {
        escribir_archivo(ruta(), texto);
        return std::make_unique<Config>(ruta(), std::make_unique<Contador>(r_),
                                        Config::Credenciales_::al_pedirlas);
    }
    QString ruta() const { return dir_.filePath("config.ini"); }

    QTemporaryDir dir_;
    std::shared_ptr<Registro> r_ = std::make_shared<Registro>();
};

TEST_F(Diferidas, NothingAsksTheStoreUntilACredentialIsWanted) {
    // This password is in the store alone and passQRZ is in the file alone, so the two reads below
    // tell which source answered.
    r_->valores.insert("passeQSL", "guardada");
    const QString texto = "[DEFAULTS]\nmyCall = LU1ABC\npassQRZ = en claro\n";
    auto cfg = abrir(texto);
    EXPECT_EQ(cfg->get(&Ajustes::my_call), "LU1ABC");
    EXPECT_EQ(cfg->get(&Ajustes::pass_qrz), "en claro") << "the file's copy serves meanwhile";
    EXPECT_EQ(cfg->get(&Ajustes::pass_eqsl), "");

    // A save in the meantime (the AGC button) neither asks the store nor drops the only copy.
    cfg->set(&Ajustes::agc, false);
    ASSERT_TRUE(cfg->guardar());
    // Adding both counters catches a read as well as a write; either one would make the sum
    // nonzero.
    EXPECT_EQ(r_->lecturas + r_->escrituras, 0);
    EXPECT_TRUE(leer_archivo(ruta()).contains("passQRZ = en claro"));

    // The first call returns true: it fetches passeQSL from the store, moves passQRZ into it and
    // rewrites the file without that line, with no guardar() in between.
    EXPECT_TRUE(cfg->credenciales());
    EXPECT_EQ(cfg->get(&Ajustes::pass_eqsl), "guardada");
    EXPECT_EQ(cfg->get(&Ajustes::pass_qrz), "en claro");
    EXPECT_EQ(r_->valores.value("passQRZ"), "en claro");
    const QString despues = leer_archivo(ruta());
    EXPECT_FALSE(despues.contains("passQRZ"));
    EXPECT_TRUE(despues.contains("agc = 0")) << "what was saved before stays saved";

    // A second call has nothing left to do, so it returns false and the count must stay where it
    // was.
    const int preguntas = r_->lecturas + r_->escrituras;
    EXPECT_FALSE(cfg->credenciales());
    EXPECT_EQ(r_->lecturas + r_->escrituras, preguntas);
}

TEST_F(Diferidas, OnceReadTheyAreSavedToTheStore) {
    auto cfg = abrir("");
    ASSERT_TRUE(cfg->credenciales());
    cfg->set(&Ajustes::apikey_qrz, QStringLiteral("ABCD-1234"));
    ASSERT_TRUE(cfg->guardar());
    // Settings and credentials are saved by separate calls: guardar() must not put the key in the
    // file, and this one takes it to the store.
    ASSERT_TRUE(cfg->guardar_credenciales());
    EXPECT_EQ(r_->valores.value("apikey_QRZ"), "ABCD-1234");
    EXPECT_FALSE(leer_archivo(ruta()).contains("ABCD"));
}

// The program moves a password left in clear on a worker at start-up while the interface
// thread goes on saving: both end up kept, the password only in the store.
TEST_F(Diferidas, MovedOnAWorkerWhileTheFileIsSaved) {
    auto cfg = abrir("[DEFAULTS]\npasseQSL = en claro\n");
    EXPECT_TRUE(cfg->credenciales_en_claro());
    EXPECT_FALSE(cfg->credenciales_leidas());
    // The worker moves the password while the loop below rewrites the same file, so either side
    // could undo the other's change.
    std::thread mover([&] { EXPECT_TRUE(cfg->credenciales()); });
    for (int i = 0; i < 200; ++i) {
        // The last pass sets 300 + 199 = 499, the value looked for in the file at the end.
        cfg->set(&Ajustes::vox_threshold, 300 + i);
        ASSERT_TRUE(cfg->guardar());
    }
    mover.join();
    EXPECT_TRUE(cfg->credenciales_leidas());
    EXPECT_FALSE(cfg->credenciales_en_claro());
    EXPECT_EQ(r_->valores.value("passeQSL"), "en claro");
    EXPECT_EQ(cfg->get(&Ajustes::pass_eqsl), "en claro");
    // One more save after the move shows that the Config no longer holds the password as something
    // to write to the file.
    ASSERT_TRUE(cfg->guardar());
    const QString t = leer_archivo(ruta());
    EXPECT_FALSE(t.contains("passeQSL"));
    EXPECT_TRUE(t.contains("vox_threshold = 499"));
    EXPECT_FALSE(abrir(t)->credenciales_en_claro());
}

TEST_F(Diferidas, ReadAtOnceByDefault) {
    r_->valores.insert("passQRZ", "guardada");
    // With an empty file, the password read below can have come from the store alone.
    escribir_archivo(ruta(), "");
    Config cfg(ruta(), std::make_unique<Contador>(r_));
    EXPECT_EQ(cfg.get(&Ajustes::pass_qrz), "guardada");
    // The constructor already read the store, so there is nothing left to fetch and the call
    // returns false.
    EXPECT_FALSE(cfg.credenciales());
}

}  // namespace
