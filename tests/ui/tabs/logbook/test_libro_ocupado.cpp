// The logbook tab and the contact dialog while another program holds the logbook in a
// write transaction: the window keeps turning, nothing typed is lost, the operator is told.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "core/hilos/trabajos.h"
#include "support/bd/libro_ocupado.h"
#include "ui/qso_dialog.h"
#include "ui/tabs/logbook.h"
#include "ui/tabs/logbook/fixture.h"

namespace {

using prueba::Cerrojo;
using prueba::vueltas_mientras;

class LibroOcupado : public ConPestanaLibro {
protected:
    void SetUp() override {
        ConPestanaLibro::SetUp();
        s_.lanzar = HilosLibro::lanzar_qt();
        s_.toast = [this](const QString& t, const QString&) { toasts_ << t; };
        for (const char* c : {"EA1AAA", "EA2BBB", "EA3CCC"}) insertar(contacto(c));
    }
    void TearDown() override {
        ConPestanaLibro::TearDown();
        // The jobs' threads are joined here, as the program joins them at its end.
        for (int i = 0; i < 200 && trabajos().activos() > 0; ++i) QTest::qWait(50);
        EXPECT_EQ(trabajos().activos(), 0);
        trabajos().recoger();
    }
    static bool esperar(const std::function<bool()>& listo) { return prueba::esperar_libro(listo); }

    QStringList toasts_;
};

TEST_F(LibroOcupado, TheListComesOnceTheOtherProgramLetsGo) {
    Cerrojo otro(logbook::DATABASE());
    abrir();
    // The tab is built at once; the read waits on its worker.
    EXPECT_TRUE(guion_.cajas.empty());
    EXPECT_TRUE(tab_->cargando());
    otro.soltar();
    ASSERT_TRUE(esperar([&] { return !tab_->ocupado(); }));
    EXPECT_EQ(en_vista(), QStringList({"EA1AAA", "EA2BBB", "EA3CCC"}));
    EXPECT_TRUE(guion_.cajas.empty());
}

TEST_F(LibroOcupado, AReadThatTimesOutIsToldAndTheWindowKeptTurning) {
    Cerrojo otro(logbook::DATABASE());
    abrir();
    EXPECT_GT(vueltas_mientras([&] { return tab_->ocupado(); }), 10);
    ASSERT_FALSE(tab_->ocupado());
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].tipo, "error");
    EXPECT_TRUE(guion_.cajas[0].texto.contains(QLatin1String("locked")))
        << guion_.cajas[0].texto.toStdString();
    EXPECT_TRUE(en_vista().isEmpty());
}

// The operator types a contact and accepts it while the file is held: the dialog stays open
// with the entry and says why; once the file is free, Accept again saves it.
TEST_F(LibroOcupado, AContactThatCannotBeSavedYetStaysInItsDialog) {
    std::unique_ptr<Cerrojo> otro;
    bool abierto_tras_fallo = false;
    QString estacion_tras_fallo, comentario_tras_fallo;
    s_.ejecutar_dialogo = [&](QsoDialog& d) {
        d.show();
        auto* estacion = d.findChild<QLineEdit*>(QStringLiteral("estacion"));
        auto* comentario = d.findChild<QLineEdit*>(QStringLiteral("comentario"));
        auto* banda = d.findChild<QComboBox*>(QStringLiteral("banda"));
        auto* frecuencia = d.findChild<QLineEdit*>(QStringLiteral("frecuencia"));
        if (!estacion || !comentario || !banda || !frecuencia) return false;
        estacion->setText(QStringLiteral("LU1ZZZ"));
        comentario->setText(QStringLiteral("typed while the file was busy"));
        banda->setEditText(QStringLiteral("2m"));
        frecuencia->setText(QStringLiteral("144.000"));
        guion_.respuestas = {true};
        pulsar_aceptar(d);
        // The click returns at once; the dialog keeps turning while the store waits.
        EXPECT_TRUE(guion_.cajas.empty());
        EXPECT_GT(vueltas_mientras([&] { return guion_.cajas.empty(); }), 10);
        abierto_tras_fallo = d.isVisible() && d.result() != QDialog::Accepted;
        estacion_tras_fallo = estacion->text();
        comentario_tras_fallo = comentario->text();
        otro->soltar();
        guion_.respuestas = {true};
        pulsar_aceptar(d);
        esperar([&] { return d.result() == QDialog::Accepted; });
        return d.result() == QDialog::Accepted;
    };
    abrir();
    ASSERT_TRUE(esperar([&] { return !tab_->ocupado(); }));
    otro = std::make_unique<Cerrojo>(logbook::DATABASE());
    tab_->agregar();
    EXPECT_TRUE(abierto_tras_fallo);
    EXPECT_EQ(estacion_tras_fallo, "LU1ZZZ");
    EXPECT_EQ(comentario_tras_fallo, "typed while the file was busy");
    ASSERT_FALSE(guion_.cajas.empty());
    EXPECT_EQ(guion_.cajas[0].tipo, "error");
    EXPECT_TRUE(guion_.cajas[0].texto.startsWith(QLatin1String("The contact was not saved")))
        << guion_.cajas[0].texto.toStdString();
    ASSERT_TRUE(esperar([&] { return !tab_->ocupado(); }));
    bool guardado = false;
    for (const auto& f : todos()) guardado = guardado || f.callsign == "LU1ZZZ";
    EXPECT_TRUE(guardado);
    EXPECT_EQ(en_vista().size(), 4);
    EXPECT_EQ(toasts_, QStringList({L.POPUP_ADD_LOGBOOK}));
}

// Editing a contact whose row cannot be read yet: nothing can be saved over it until it is.
TEST_F(LibroOcupado, AnEditWaitsForTheStoredContact) {
    abrir();
    ASSERT_TRUE(esperar([&] { return !tab_->ocupado(); }));
    const qint64 id = todos()[1].id;
    auto otro = std::make_unique<Cerrojo>(logbook::DATABASE());
    QsoDialog d(nullptr, QStringLiteral("t"), L, id, {}, {}, guion_.cuadros(),
                HilosLibro::lanzar_qt());
    auto* estado = d.findChild<QLabel*>(QStringLiteral("estado_libro"));
    ASSERT_NE(estado, nullptr);
    guion_.respuestas = {true};
    pulsar_aceptar(d);
    EXPECT_TRUE(guion_.cajas.empty()) << "nothing is asked before the contact is read";
    EXPECT_TRUE(esperar(
        [&] { return estado->text().startsWith(QLatin1String("The logbook could not be read")); }));
    otro->soltar();
    auto* estacion = d.findChild<QLineEdit*>(QStringLiteral("estacion"));
    ASSERT_TRUE(esperar([&] { return estacion->text() == "EA2BBB" && estacion->isEnabled(); }));
    EXPECT_TRUE(estado->isHidden());
}

}  // namespace
