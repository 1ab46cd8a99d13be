// The contests panel and its two dialogs, on the real store.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "ui/tabs/aprs/fixture.h"
#include "ui/tabs/concurso_dialog.h"
#include "ui/tabs/consigna_dialog.h"

namespace {

// Drives ConcursosWidget, ConcursoDialog and ConsignaDialog as an operator would, and checks the
// outcome both in the tables and in the store behind concursos::. A test seeds the store first and
// then builds the panel, which is expected to show that data as soon as it exists. Where a panel
// action opens a dialog, al_abrir_ has to be set beforehand, because the script does its typing
// and calls ok() before the action returns. The boxes go through guion_, which records what was
// asked and hands out the answers queued for it.
class Panel : public ConConcursos {
protected:
    QStringList fila(const QTreeWidget* t, int i) {
        QStringList textos;
        const QTreeWidgetItem* item = t->topLevelItem(i);
        // A row that does not exist gives a null item, so the loop never starts and the list comes
        // back empty. Comparing it with the expected texts then fails the test instead of crashing
        // it.
        for (int c = 0; item && c < t->columnCount(); ++c) textos << item->text(c);
        return textos;
    }
    // Records `n` contacts of the contest through the responder itself.
    void contactos(qint64 concurso, int n) {
        // The contest id is part of the phrase, so two contests filled in the same test never
        // share one: ids 1 and 2 give QSO1 and QSO2.
        const QString frase = QStringLiteral("QSO%1").arg(concurso);
        // The phrase has to exist before the messages below can match it. It stays in the store,
        // so a contest filled this way already lists one phrase.
        nueva_consigna(concurso, frase, QStringLiteral("OK {NRO}"));
        for (int i = 0; i < n; ++i) {
            // The sender changes with i (LU9A0, LU9A1 and so on) while time and phrase stay the
            // same, so no station repeats within a contest.
            const auto r =
                concursos::procesar(QStringLiteral("LU9A%1").arg(i), QStringLiteral("LU1ABC"),
                                    frase, QStringLiteral("LU1ABC"), ahora_);
            // Checked from the outside in: the store call worked, it produced a reply, and that
            // reply recorded a contact. A fatal assertion leaves this helper but not the test that
            // called it.
            ASSERT_TRUE(r.ok() && r.valor() && r.valor()->registro);
        }
    }
};

TEST_F(Panel, FirstUseHasNothingToEditOrRemove) {
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    EXPECT_EQ(panel.tabla->topLevelItemCount(), 0);
    EXPECT_EQ(panel.tabla_consignas->topLevelItemCount(), 0);
    panel.editar();
    panel.eliminar();
    panel.agregar_consigna();
    panel.editar_consigna();
    panel.eliminar_consigna();
    // Both are needed: a wrong edit or add would show up as an opened dialog, a wrong removal as a
    // question in cajas.
    EXPECT_EQ(dialogos_abiertos_, 0);
    EXPECT_TRUE(guion_.cajas.empty());
}

TEST_F(Panel, ANewContestIsSelectedWithItsEmptyPhraseList) {
    const qint64 primero = nuevo_concurso(QStringLiteral("Primero"));
    // This phrase puts a row in the lower table. Without it, the zero rows expected at the end
    // would also be seen if the panel never switched to the new contest.
    nueva_consigna(primero, QStringLiteral("CQ"), QStringLiteral("QSL"));
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    ASSERT_EQ(panel.tabla_consignas->topLevelItemCount(), 1);

    al_abrir_ = [](QDialog& d) {
        // Casting to a reference throws if the panel opened some other dialog, so the test fails
        // here rather than acting on the wrong form.
        auto& c = dynamic_cast<ConcursoDialog&>(d);
        QTest::keyClicks(c.nombre, QStringLiteral("  Segundo  "));
        c.ok();
    };
    panel.agregar();
    ASSERT_EQ(panel.tabla->topLevelItemCount(), 2);
    EXPECT_EQ(panel.tabla->currentItem(), panel.tabla->topLevelItem(1));
    // The name arrives without its outer spaces, both limits are blank, and the count is a plain 0
    // because the defaults set no quota.
    EXPECT_EQ(fila(panel.tabla, 1), (QStringList{"Segundo", "\u2714", "", "", "0"}));
    EXPECT_EQ(panel.tabla_consignas->topLevelItemCount(), 0);
    // The defaults went to the store with it.
    const auto todos = concursos::concursos();
    ASSERT_TRUE(todos.ok());
    // Starting from the form's own defaults and changing just the name keeps this check valid when
    // a default changes.
    concursos::DatosConcurso esperado = ConcursoDialog::nuevo();
    esperado.nombre = QStringLiteral("Segundo");
    EXPECT_EQ(concursos::DatosConcurso(todos.valor().at(1)), esperado);
}

TEST_F(Panel, ContactsShowTheQuotaOnlyWhenThereIsOne) {
    // A quota of 0 stands for no quota: three contacts show as "3", not "3/0", while seven of
    // fifty show as "7/50".
    const qint64 sin_cupo = nuevo_concurso(QStringLiteral("Libre"), 0);
    const qint64 con_cupo = nuevo_concurso(QStringLiteral("Cupo"), 50);
    contactos(sin_cupo, 3);
    contactos(con_cupo, 7);
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    EXPECT_EQ(panel.tabla->topLevelItem(0)->text(4), "3");
    EXPECT_EQ(panel.tabla->topLevelItem(1)->text(4), "7/50");
}

TEST_F(Panel, LimitsAreWrittenOnlyWhenTicked) {
    nuevo_concurso(QStringLiteral("Sin limites"));
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    QStringList mostrado;
    al_abrir_ = [&](QDialog& d) {
        auto& c = dynamic_cast<ConcursoDialog&>(d);
        // Both fields display a time although nothing is stored, so the tick box alone decides
        // what is saved. OK with both unticked must leave the limits blank.
        for (const auto* l : {&c.inicio, &c.fin}) {
            EXPECT_FALSE(l->marca->isChecked());
            EXPECT_FALSE(l->campo->isEnabled());
            mostrado << l->campo->text();
        }
        c.ok();
    };
    // No row is chosen by hand here or in the later edits: the test relies on the panel selecting
    // its one contest and keeping it selected after each save.
    panel.editar();
    EXPECT_EQ(mostrado, (QStringList{"01/06/2025 14:07", "01/06/2025 14:07"}));
    // Columns 2 and 3 hold start and end. The table writes the year first, the form the day first,
    // so 01/06/2025 14:07 there is 2025-06-01 14:07 here.
    EXPECT_EQ(fila(panel.tabla, 0).mid(2, 2), (QStringList{"", ""}));

    // Ticking the start stores the shown time; the end stays open.
    al_abrir_ = [](QDialog& d) {
        auto& c = dynamic_cast<ConcursoDialog&>(d);
        c.inicio.marca->click();
        EXPECT_TRUE(c.inicio.campo->isEnabled());
        c.ok();
    };
    panel.editar();
    EXPECT_EQ(fila(panel.tabla, 0).mid(2, 2), (QStringList{"2025-06-01 14:07", ""}));

    // A stored limit comes back ticked with its own time; unticking clears it.
    al_abrir_ = [](QDialog& d) {
        auto& c = dynamic_cast<ConcursoDialog&>(d);
        EXPECT_TRUE(c.inicio.marca->isChecked());
        EXPECT_EQ(c.inicio.campo->text(), "01/06/2025 14:07");
        c.inicio.marca->click();
        c.fin.marca->click();
        // Set after the tick, which is what enables the field. The value is given in UTC and must
        // reach the table as 23:59, with no shift to local time.
        c.fin.campo->setDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59), Qt::UTC));
        c.ok();
    };
    panel.editar();
    EXPECT_EQ(fila(panel.tabla, 0).mid(2, 2), (QStringList{"", "2025-12-31 23:59"}));
}

TEST_F(Panel, TextLimitsOfTheDialogs) {
    const qint64 id = nuevo_concurso(QStringLiteral("Largo"));
    const QString largo(68, u'X');
    ConcursoDialog concurso(nullptr, L, std::nullopt, guion_.cuadros(), ahora_);
    ConsignaDialog consigna(nullptr, L, id, std::nullopt, guion_.cuadros());
    for (QLineEdit* campo :
         {concurso.msg_duplicado, concurso.msg_cupo, consigna.frase, consigna.respuesta}) {
        // Text already in a field would use up part of the 67 characters and spoil the comparison,
        // so it goes first. Of the 68 typed, the last is dropped.
        campo->clear();
        QTest::keyClicks(campo, largo);
        EXPECT_EQ(campo->text(), QString(67, u'X'));
    }
}

TEST_F(Panel, ABlankNameIsRefused) {
    ConcursoDialog d(nullptr, L, std::nullopt, guion_.cuadros(), ahora_);
    d.show();
    QTest::keyClicks(d.nombre, QStringLiteral("   "));
    // Focus is moved away on purpose; otherwise finding it on the name at the end would prove
    // nothing.
    d.frecuencia->setFocus();
    d.ok();
    // A QDialog reports Rejected until it is accepted, so this shows that the dialog was not
    // accepted. The empty id and the empty store confirm that nothing was saved.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.id_concurso);
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].tipo, "info");
    EXPECT_EQ(guion_.cajas[0].titulo, "Contest");
    EXPECT_EQ(guion_.cajas[0].texto, "Enter the contest name");
    EXPECT_EQ(d.focusWidget(), d.nombre);
    const auto todos = concursos::concursos();
    ASSERT_TRUE(todos.ok());
    EXPECT_TRUE(todos.valor().isEmpty());
}

TEST_F(Panel, AnIncompletePhraseKeepsTheDialogOpen) {
    const qint64 id = nuevo_concurso(QStringLiteral("Frases"));
    struct Caso {
        const char* frase;
        const char* respuesta;
        bool foco_en_respuesta;
    };
    // The focus goes to the first field left blank: a missing reply sends it there, while a
    // missing phrase, or both missing, sends it to the phrase. A lone space counts as blank.
    for (const Caso& c : {Caso{"CQ", " ", true}, Caso{" ", "QSL", false}, Caso{"", "", false}}) {
        SCOPED_TRACE(c.frase);
        // The script outlives the loop's dialogs, so the boxes of the previous case must go before
        // exactly one is expected.
        guion_.cajas.clear();
        ConsignaDialog d(nullptr, L, id, std::nullopt, guion_.cuadros());
        d.show();
        d.frase->setText(QString::fromLatin1(c.frase));
        d.respuesta->setText(QString::fromLatin1(c.respuesta));
        d.ok();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        ASSERT_EQ(guion_.cajas.size(), 1u);
        EXPECT_EQ(guion_.cajas[0].texto, "Enter the phrase and the reply");
        EXPECT_EQ(d.focusWidget(), c.foco_en_respuesta ? d.respuesta : d.frase);
    }
    const auto r = concursos::consignas(id);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.valor().isEmpty());
}

TEST_F(Panel, PhrasesAreAddedEditedAndRemoved) {
    const qint64 id = nuevo_concurso(QStringLiteral("Frases"), 10);
    contactos(id, 2);  // through a phrase of its own
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    ASSERT_EQ(panel.tabla_consignas->topLevelItemCount(), 1);

    al_abrir_ = [](QDialog& d) {
        auto& c = dynamic_cast<ConsignaDialog&>(d);
        EXPECT_EQ(c.coincidencia->currentIndex(), 0);  // Exact for a new phrase
        // The outer spaces must be gone in the table while the lower case stays. The marks in
        // braces are kept as typed, since they are filled in when replying.
        c.frase->setText(QStringLiteral(" cq test "));
        c.respuesta->setText(QStringLiteral("QSL {CALL} NR {NRO}"));
        c.coincidencia->setCurrentIndex(1);
        c.ok();
    };
    panel.agregar_consigna();
    ASSERT_EQ(panel.tabla_consignas->topLevelItemCount(), 2);
    EXPECT_EQ(fila(panel.tabla_consignas, 1),
              (QStringList{"cq test", "QSL {CALL} NR {NRO}", "Contains"}));

    // Editing acts on the current row, so the new phrase is picked explicitly. Row 0 is the one
    // that contactos() created.
    panel.tabla_consignas->setCurrentItem(panel.tabla_consignas->topLevelItem(1));
    al_abrir_ = [](QDialog& d) {
        auto& c = dynamic_cast<ConsignaDialog&>(d);
        EXPECT_EQ(c.coincidencia->currentIndex(), 1);
        c.coincidencia->setCurrentIndex(0);
        c.ok();
    };
    panel.editar_consigna();
    EXPECT_EQ(fila(panel.tabla_consignas, 1).at(2), "Exact");

    // No to the question keeps it; Yes removes the phrase and leaves the count.
    panel.tabla_consignas->setCurrentItem(panel.tabla_consignas->topLevelItem(0));
    // One answer per call below, taken in order. Once the queue is empty a question gets No.
    guion_.respuestas = {false, true};
    panel.eliminar_consigna();
    EXPECT_EQ(panel.tabla_consignas->topLevelItemCount(), 2);
    panel.eliminar_consigna();
    EXPECT_EQ(panel.tabla_consignas->topLevelItemCount(), 1);
    ASSERT_EQ(guion_.cajas.size(), 2u);
    EXPECT_EQ(guion_.cajas[1].titulo, "Contests");
    EXPECT_EQ(guion_.cajas[1].texto, "Delete this phrase?");
    // The contest table is read again from the store, so 2/10 shows that the contacts outlived the
    // phrase they came through.
    panel.cargar();
    EXPECT_EQ(panel.tabla->topLevelItem(0)->text(4), "2/10");
}

TEST_F(Panel, RemovingAContestAsksFirstAndKeepsTheSelectionElsewhere) {
    nuevo_concurso(QStringLiteral("Uno"));
    const qint64 dos = nuevo_concurso(QStringLiteral("Dos"));
    nuevo_concurso(QStringLiteral("Tres"));
    ConcursosWidget panel(L, servicios_panel(), nullptr, lanzar_);
    // The middle contest is chosen so that a reload falling back to the first or last row would be
    // noticed.
    panel.cargar(dos);
    EXPECT_EQ(panel.tabla->currentItem()->text(0), "Dos");
    // A reload without an id keeps the selection.
    panel.cargar();
    EXPECT_EQ(panel.tabla->currentItem()->text(0), "Dos");

    guion_.respuestas = {true};
    panel.eliminar();
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].texto,
              "Delete the contest and its phrases?\nLogbook contacts are not deleted.");
    ASSERT_EQ(panel.tabla->topLevelItemCount(), 2);
    // With the selected contest gone, the selection must land on the first row and not be left
    // empty.
    EXPECT_EQ(panel.tabla->currentItem(), panel.tabla->topLevelItem(0));
}

}  // namespace
