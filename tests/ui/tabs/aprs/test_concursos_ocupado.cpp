// The contests panel and its dialogs while another program holds the logbook file in a
// write transaction: the window keeps turning, nothing typed is lost, the operator is told.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "core/hilos/trabajos.h"
#include "core/logbook/logbook.h"
#include "support/bd/libro_ocupado.h"
#include "ui/tabs/aprs/fixture.h"
#include "ui/tabs/concurso_dialog.h"
#include "ui/tabs/consigna_dialog.h"

namespace {

using prueba::Cerrojo;
using prueba::vueltas_mientras;

class ConcursosOcupados : public ConConcursos {
protected:
    void SetUp() override {
        ConConcursos::SetUp();
        lanzar_ = HilosLibro::lanzar_qt();
    }
    void TearDown() override {
        for (int i = 0; i < 200 && trabajos().activos() > 0; ++i) QTest::qWait(50);
        EXPECT_EQ(trabajos().activos(), 0);
        trabajos().recoger();
        ConConcursos::TearDown();
    }
    static bool esperar(const std::function<bool()>& listo) { return prueba::esperar_libro(listo); }
    static QStringList nombres(const ConcursosWidget& p) {
        QStringList r;
        for (int i = 0; i < p.tabla->topLevelItemCount(); ++i)
            r << p.tabla->topLevelItem(i)->text(0);
        return r;
    }
};

TEST_F(ConcursosOcupados, AReadThatTimesOutIsToldAndALaterOneShowsTheList) {
    nuevo_concurso(QStringLiteral("Uno"));
    auto otro = std::make_unique<Cerrojo>(logbook::DATABASE());
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    // Built at once; the read waits on its worker and the panel says so.
    EXPECT_TRUE(guion_.cajas.empty());
    auto* estado = panel.findChild<QLabel*>(QStringLiteral("estado_concursos"));
    ASSERT_NE(estado, nullptr);
    EXPECT_EQ(estado->text(), L.CONCURSOS_LEYENDO);
    EXPECT_GT(vueltas_mientras([&] { return panel.ocupado(); }), 10);
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].tipo, "error");
    EXPECT_TRUE(guion_.cajas[0].texto.startsWith(QLatin1String("The contests could not be read")))
        << guion_.cajas[0].texto.toStdString();
    EXPECT_TRUE(guion_.cajas[0].texto.contains(QLatin1String("locked")));
    EXPECT_TRUE(nombres(panel).isEmpty());
    // Another reload meanwhile (a contest contact asks for one) is told on the line only.
    panel.cargar();
    EXPECT_GT(vueltas_mientras([&] { return panel.ocupado(); }), 10);
    EXPECT_EQ(guion_.cajas.size(), 1u);
    EXPECT_TRUE(estado->text().startsWith(QLatin1String("The contests could not be read")));

    otro->soltar();
    panel.cargar();
    ASSERT_TRUE(esperar([&] { return !panel.ocupado(); }));
    EXPECT_EQ(nombres(panel), QStringList{"Uno"});
    EXPECT_TRUE(estado->isHidden());
}

// The operator types a new contest and accepts it while the file is held: the dialog stays
// open with the entry and says why; once the file is free, Accept again saves it.
TEST_F(ConcursosOcupados, AContestThatCannotBeSavedYetStaysInItsDialog) {
    nuevo_concurso(QStringLiteral("Uno"));
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    ASSERT_TRUE(esperar([&] { return !panel.ocupado(); }));
    ASSERT_EQ(nombres(panel), QStringList{"Uno"});

    auto otro = std::make_unique<Cerrojo>(logbook::DATABASE());
    bool abierto_tras_fallo = false;
    QString nombre_tras_fallo;
    al_abrir_ = [&](QDialog& d) {
        auto& c = dynamic_cast<ConcursoDialog&>(d);
        d.show();
        QTest::keyClicks(c.nombre, QStringLiteral("Dos"));
        c.ok();
        // Accept returns at once; the dialog keeps turning while the store waits.
        EXPECT_TRUE(guion_.cajas.empty());
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_GT(vueltas_mientras([&] { return guion_.cajas.empty(); }), 10);
        abierto_tras_fallo = d.isVisible() && d.result() != QDialog::Accepted;
        nombre_tras_fallo = c.nombre->text();
        otro->soltar();
        c.ok();
        esperar([&] { return d.result() == QDialog::Accepted; });
    };
    panel.agregar();
    EXPECT_TRUE(abierto_tras_fallo);
    EXPECT_EQ(nombre_tras_fallo, "Dos");
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].tipo, "error");
    EXPECT_TRUE(guion_.cajas[0].texto.startsWith(QLatin1String("The change was not saved")))
        << guion_.cajas[0].texto.toStdString();
    ASSERT_TRUE(esperar([&] { return !panel.ocupado() && nombres(panel).size() == 2; }));
    EXPECT_EQ(nombres(panel), (QStringList{"Uno", "Dos"}));
    EXPECT_EQ(panel.tabla->currentItem()->text(0), "Dos");
}

// A phrase and a removal meet the same held file: both are told, nothing stored is lost.
TEST_F(ConcursosOcupados, APhraseAndARemovalWaitForTheFileAndAreTold) {
    const qint64 id = nuevo_concurso(QStringLiteral("Uno"));
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    ASSERT_TRUE(esperar([&] { return !panel.ocupado(); }));

    auto otro = std::make_unique<Cerrojo>(logbook::DATABASE());
    al_abrir_ = [&](QDialog& d) {
        auto& c = dynamic_cast<ConsignaDialog&>(d);
        c.frase->setText(QStringLiteral("CQ"));
        c.respuesta->setText(QStringLiteral("QSL {CALL}"));
        c.ok();
        EXPECT_TRUE(guion_.cajas.empty());
        esperar([&] { return !guion_.cajas.empty(); });
        EXPECT_EQ(c.frase->text(), "CQ");
        otro->soltar();
        c.ok();
        esperar([&] { return d.result() == QDialog::Accepted; });
    };
    panel.agregar_consigna();
    ASSERT_TRUE(esperar([&] { return !panel.ocupado(); }));
    ASSERT_EQ(panel.tabla_consignas->topLevelItemCount(), 1);
    EXPECT_EQ(panel.tabla_consignas->topLevelItem(0)->text(0), "CQ");

    otro = std::make_unique<Cerrojo>(logbook::DATABASE());
    guion_.cajas.clear();
    guion_.respuestas = {true};
    panel.eliminar();
    ASSERT_EQ(guion_.cajas.size(), 1u);  // the question only, so far
    EXPECT_GT(vueltas_mientras([&] { return guion_.cajas.size() == 1; }), 10);
    ASSERT_EQ(guion_.cajas.size(), 2u);
    EXPECT_TRUE(guion_.cajas[1].texto.startsWith(QLatin1String("The change was not saved")));
    otro->soltar();
    ASSERT_TRUE(esperar([&] { return !panel.ocupado(); }));
    EXPECT_EQ(nombres(panel), QStringList{"Uno"});
    const auto r = concursos::consignas(id);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.valor().size(), 1);
}

// As the program closes no worker takes a job: the panel says why instead of reading for
// ever, and a dialog's Accept tells the operator and keeps what was typed, Accept on again.
TEST_F(ConcursosOcupados, AJobNoWorkerTakesIsToldNotLeftWaiting) {
    nuevo_concurso(QStringLiteral("Uno"));
    ConcursosWidget panel(L, servicios_panel(), nullptr,
                          [](const std::function<void()>&) { return false; });
    auto* estado = panel.findChild<QLabel*>(QStringLiteral("estado_concursos"));
    ASSERT_NE(estado, nullptr);
    EXPECT_FALSE(panel.ocupado());
    EXPECT_FALSE(estado->isHidden());
    EXPECT_TRUE(estado->text().startsWith(QLatin1String("The contests could not be read")))
        << estado->text().toStdString();
    EXPECT_TRUE(estado->text().contains(L.TRABAJO_NO_INICIADO));

    bool abierto = false, aceptar_activo = false;
    QString nombre;
    al_abrir_ = [&](QDialog& d) {
        auto& c = dynamic_cast<ConcursoDialog&>(d);
        QTest::keyClicks(c.nombre, QStringLiteral("Dos"));
        c.ok();
        abierto = d.result() != QDialog::Accepted && !c.guardando();
        nombre = c.nombre->text();
        for (auto* caja : d.findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : caja->buttons())
                if (caja->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    aceptar_activo = b->isEnabled();
        d.reject();
    };
    panel.agregar();
    EXPECT_TRUE(abierto);
    EXPECT_EQ(nombre, "Dos");
    EXPECT_TRUE(aceptar_activo);
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].tipo, "error");
    EXPECT_TRUE(guion_.cajas[0].texto.startsWith(QLatin1String("The change was not saved")))
        << guion_.cajas[0].texto.toStdString();
}

}  // namespace
