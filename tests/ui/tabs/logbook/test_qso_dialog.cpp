#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QWindow>

#include "ui/qso_dialog.h"
#include "ui/tabs/logbook/fixture.h"

namespace {

// Opens dialogs on the fixture's logbook and finds their fields. The names passed to the helpers
// are the widgets' object names, so renaming a field in the dialog breaks these tests.
class Dialogo : public ConVentanas {
protected:
    // Without an id the dialog starts a new contact; with one it edits that stored row, and call
    // and name keep their empty defaults.
    std::unique_ptr<QsoDialog> abrir(std::optional<qint64> id = std::nullopt,
                                     const QString& call = {}, const QString& name = {}) {
        return std::make_unique<QsoDialog>(nullptr, QStringLiteral("t"), L, id, call, name,
                                           guion_.cuadros(), en_el_acto);
    }
    // The lookup matches both the class T and the object name, so a field that changes its widget
    // class is reported just like one that is gone.
    template <class T>
    static T* campo(QsoDialog& d, const char* nombre) {
        auto* w = d.findChild<T*>(QLatin1String(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    static QLineEdit* linea(QsoDialog& d, const char* nombre) {
        return campo<QLineEdit>(d, nombre);
    }
    // Focus is given only to widgets of the active window, so tests that check the focus or type
    // keys must wait here first.
    static void mostrar(QDialog& d) {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // The field that has the focus; an editable drop-down by its own name.
    static QString nombre_del_foco() {
        QWidget* f = QApplication::focusWidget();
        if (!f) return QStringLiteral("(none)");
        // Climbs one level only: an inner widget without a name answers with the name of its
        // direct parent.
        if (f->objectName().isEmpty() && f->parentWidget()) f = f->parentWidget();
        return f->objectName();
    }
    static QComboBox* combo(QsoDialog& d, const char* nombre) {
        return campo<QComboBox>(d, nombre);
    }
};

// Covers the two sources of the starting values: an empty logbook, where just the callsign and
// name handed in and the default mode appear, and one with rows, where the newest row fills part
// of the form.
TEST_F(Dialogo, NewContactStartsFromTheNewestOneOrEmpty) {
    {
        auto d = abrir(std::nullopt, QStringLiteral("LU1ABC"), QStringLiteral("Ana"));
        EXPECT_EQ(linea(*d, "estacion")->text(), "LU1ABC");
        EXPECT_EQ(linea(*d, "nombre")->text(), "Ana");
        EXPECT_EQ(combo(*d, "banda")->currentText(), "");
        EXPECT_EQ(linea(*d, "frecuencia")->text(), "");
        EXPECT_EQ(linea(*d, "comentario")->text(), "");
        EXPECT_EQ(combo(*d, "modo")->currentText(), "DIGITALVOICE");
        EXPECT_EQ(campo<QDateEdit>(*d, "fecha")->date(), QDateTime::currentDateTimeUtc().date());
    }
    insertar(Contacto{"EA1AAA", "x", "01/01/2020", "10:00", "2m", "", "144.000", "PKT"});
    // Inserted last and dated a day after the other row, so it is the newest by either measure.
    // Its band, frequency and comment are expected below, but not its callsign or name.
    insertar(Contacto{"EA2BBB", "y", "02/01/2020", "11:00", "70cm", "Net", "430.100", ""});
    auto d = abrir();
    EXPECT_EQ(linea(*d, "estacion")->text(), "");
    EXPECT_EQ(combo(*d, "banda")->currentText(), "70cm");
    EXPECT_EQ(linea(*d, "frecuencia")->text(), "430.100");
    EXPECT_EQ(linea(*d, "comentario")->text(), "Net");
    // The newest row has no mode and the older one has PKT. The default shows that a mode is not
    // fetched from further back.
    EXPECT_EQ(combo(*d, "modo")->currentText(), "DIGITALVOICE");
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(campo<QDateEdit>(*d, "fecha")->date(), ahora.date());
    // The dialog took its time before ahora was read, so the two may differ a little; up to 120
    // seconds is accepted.
    EXPECT_LE(std::abs(campo<QTimeEdit>(*d, "hora")->time().secsTo(ahora.time())), 120);
}

// A band fills the frequency when it is confirmed with Enter or chosen from the list, not while it
// is being typed.
TEST_F(Dialogo, ChoosingABandFillsItsFrequency) {
    auto d = abrir();
    QComboBox* banda = combo(*d, "banda");
    QLineEdit* frecuencia = linea(*d, "frecuencia");
    mostrar(*d);

    struct Caso {
        QString texto;
        QString esperada;
    };
    // Keys go in through the window system, to whichever widget has the focus, as typed.
    QWindow* ventana = d->windowHandle();
    // The three cases share one dialog. Setting the frequency to 0 before each shows that it is
    // written anew: 6m gets its 420.000 from its own Enter, not as a leftover of the 70cm case.
    for (const Caso& c : {Caso{"2m", "144.000"}, Caso{"70cm", "420.000"}, Caso{"6m", "420.000"}}) {
        frecuencia->setText(QStringLiteral("0"));
        banda->setFocus();
        // With the old text selected the first key replaces it; otherwise the second case would
        // type 70cm onto the 2m left by the first.
        banda->lineEdit()->selectAll();
        for (const QChar ch : c.texto) QTest::keyClick(ventana, ch.toLatin1());
        EXPECT_EQ(banda->currentText(), c.texto);
        EXPECT_EQ(frecuencia->text(), "0")
            << "typing alone changed it for " << c.texto.toStdString();
        // Enter has to stop at the band field: it fills the frequency and passes the focus on.
        // Were it to reach the dialog as well, it could press accept, which the checks after the
        // loop would show as a hidden dialog, a box or a stored row.
        QTest::keyClick(ventana, Qt::Key_Return);
        EXPECT_EQ(frecuencia->text(), c.esperada) << c.texto.toStdString();
        EXPECT_EQ(nombre_del_foco(), "frecuencia") << c.texto.toStdString();
    }
    // Choosing an entry of the list.
    frecuencia->clear();
    banda->setCurrentIndex(0);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test emits
    // it itself.
    emit banda->activated(0);
    EXPECT_EQ(frecuencia->text(), "144.000");
    // An editable QComboBox by default adds text confirmed with Enter to its list; the typed 6m
    // would then have been one entry more.
    EXPECT_EQ(banda->count(), 2) << "typed bands join the list";
    EXPECT_TRUE(d->isVisible()) << "Enter in the band field closed the dialog";
    EXPECT_TRUE(guion_.cajas.empty());
    EXPECT_TRUE(todos().isEmpty());
}

// Each case spoils one field and leaves the others valid, so the notice and the focus can come
// from that field alone. Blanks do not count: "  LU1 " has six characters but three once trimmed,
// and is refused like "LU1".
TEST_F(Dialogo, IncompleteEntriesAreRefusedAndNothingIsWritten) {
    struct Caso {
        QString call, band, freq;
        QString aviso;
        const char* foco;
    };
    const Caso casos[] = {
        {"LU1", "2m", "144.000", L.NO_CALLSIGN, "estacion"},
        {"  LU1 ", "2m", "144.000", L.NO_CALLSIGN, "estacion"},
        {"LU1A", "   ", "144.000", L.ENTER_BAND, "banda"},
        {"LU1A", "2m", "  ", L.ENTER_FRECUENCY, "frecuencia"},
    };
    for (const Caso& c : casos) {
        // The script outlives the dialogs, so the boxes of the previous case must go before this
        // one is counted.
        guion_.cajas.clear();
        auto d = abrir();
        mostrar(*d);
        linea(*d, "estacion")->setText(c.call);
        combo(*d, "banda")->setEditText(c.band);
        linea(*d, "frecuencia")->setText(c.freq);
        pulsar_aceptar(*d);
        ASSERT_EQ(guion_.cajas.size(), 1u) << c.aviso.toStdString();
        EXPECT_EQ(guion_.cajas[0].tipo, "info");
        EXPECT_EQ(guion_.cajas[0].titulo, L.LOGBOOK_TITLE);
        EXPECT_EQ(guion_.cajas[0].texto, c.aviso);
        EXPECT_EQ(nombre_del_foco(), c.foco);
        // A new QDialog already has this result, so the check shows that accept did not go
        // through, not that the dialog was closed.
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_EQ(linea(*d, "estacion")->text(), c.call) << "the entry was changed";
    }
    EXPECT_TRUE(todos().isEmpty());
}

// Four characters are the shortest callsign accepted, as "LU1" is refused above. The check of the
// length and the write both use the trimmed text.
TEST_F(Dialogo, FourCharacterCallsignIsSavedWithTheFieldsTrimmed) {
    auto d = abrir(std::nullopt, QStringLiteral(" LU1A "), QStringLiteral(" Ana "));
    campo<QDateEdit>(*d, "fecha")->setDate(QDate(2024, 3, 5));
    campo<QTimeEdit>(*d, "hora")->setTime(QTime(7, 9));
    combo(*d, "banda")->setEditText(QStringLiteral(" 2m "));
    linea(*d, "frecuencia")->setText(QStringLiteral(" 144.000 "));
    combo(*d, "modo")->setEditText(QString());
    linea(*d, "comentario")->setText(QStringLiteral(" hola "));
    guion_.respuestas = {true};
    pulsar_aceptar(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].texto, L.QUESTION_SAVE);
    const auto filas = todos();
    ASSERT_EQ(filas.size(), 1);
    const auto r = logbook::registro(filas[0].id);
    ASSERT_TRUE(r.ok() && r.valor());
    // The date and time are stored with leading zeros, 5 March 2024 as 05/03/2024 and 7:09 as
    // 07:09, and a cleared mode stays empty instead of becoming the default. FilaRegistro has the
    // frequency before the comment, while Contacto has the comment first.
    EXPECT_EQ(*r.valor(), (logbook::FilaRegistro{"LU1A", "Ana", "05/03/2024", "07:09", "2m",
                                                 "144.000", "hola", ""}));
}

TEST_F(Dialogo, DuplicateIsAskedBeforeSavingAndNoToEitherWritesNothing) {
    insertar(Contacto{"LU1ABC", "a", "01/02/2023", "10:30", "70cm", "", "420.000", ""});
    insertar(Contacto{"LU1ABC", "b", "05/06/2024", "11:00", "2m", "", "144.000", ""});
    // Two rows have this callsign, and the question quotes the first one, on 70cm, although the
    // new contact itself starts with the 2m of the second.
    const QString duplicado = L.REGISTERED_CONTACT + "LU1ABC\n\n" + L.MY_DLG_FECHA +
                              ": 01/02/2023\n" + L.MY_DLG_TIME + ": 10:30\n" + L.MY_DLG_BAND +
                              ": 70cm\n\n¿ Desea continuar ?";
    struct Caso {
        std::deque<bool> respuestas;
        int preguntas;
        bool escrito;
    };
    // One No ends the attempt: {false} stops at the duplicate question, {true, false} at the save
    // question, and {true, true} writes. The case that writes must stay last, since the others
    // expect the two rows inserted above.
    for (const Caso& c :
         {Caso{{false}, 1, false}, Caso{{true, false}, 2, false}, Caso{{true, true}, 2, true}}) {
        guion_.cajas.clear();
        guion_.respuestas = c.respuestas;
        auto d = abrir(std::nullopt, QStringLiteral("LU1ABC"));
        // No field is filled in here: band and frequency come from the newest row, so the entry is
        // complete and gets as far as the questions.
        pulsar_aceptar(*d);
        ASSERT_EQ(int(guion_.cajas.size()), c.preguntas);
        EXPECT_EQ(guion_.cajas[0].titulo, L.LOGBOOK_TITLE);
        EXPECT_EQ(guion_.cajas[0].texto, duplicado);
        if (c.preguntas == 2) {
            EXPECT_EQ(guion_.cajas[1].texto, L.QUESTION_SAVE);
        }
        EXPECT_EQ(d->result() == QDialog::Accepted, c.escrito);
        EXPECT_EQ(todos().size(), c.escrito ? 3 : 2);
    }
    // Another case of letters is another station.
    guion_.cajas.clear();
    guion_.respuestas = {true};
    // LU1AB is the beginning of the stored LU1ABC and still raises no duplicate question:
    // callsigns are compared whole.
    auto d = abrir(std::nullopt, QStringLiteral("LU1AB"));
    pulsar_aceptar(*d);
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].texto, L.QUESTION_SAVE);
}

TEST_F(Dialogo, EditingAsksOnlyToSaveAndKeepsWhatWasStored) {
    // Dates the logbook tab reads are shown as theirs; nothing stored changes unless the
    // operator changes that field.
    struct Caso {
        const char* fecha;
        const char* hora;
        QDate vista;  // invalid: today's date is shown
        // Invalid: the time shown is not checked, only that the stored text survives the save.
        QTime vista_hora;
    };
    // Dates are read day first, so 1/2/2020 is 1 February. 2024-03-05 is in another order and
    // 31/2/2024 is no real day, so both show today.
    const Caso casos[] = {
        {"1/2/2020", "10:05", QDate(2020, 2, 1), QTime(10, 5)},
        {"5/11/2024", "23:59", QDate(2024, 11, 5), QTime(23, 59)},
        {"05/03/2024", "07:00", QDate(2024, 3, 5), QTime(7, 0)},
        {"2024-03-05", "9h", QDate(), QTime()},
        {"31/2/2024", "", QDate(), QTime()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fecha);
        insertar(Contacto{"LU1ABC", "Ana", c.fecha, c.hora, "70cm", "c", "430.000", "PKT"});
        // Rows pile up from case to case; the last one is the row just inserted.
        const qint64 id = todos().back().id;
        auto d = abrir(id);
        EXPECT_EQ(linea(*d, "estacion")->text(), "LU1ABC");
        EXPECT_EQ(combo(*d, "modo")->currentText(), "PKT");
        const QDate hoy = QDateTime::currentDateTimeUtc().date();
        EXPECT_EQ(campo<QDateEdit>(*d, "fecha")->date(), c.vista.isValid() ? c.vista : hoy);
        if (c.vista_hora.isValid()) {
            EXPECT_EQ(campo<QTimeEdit>(*d, "hora")->time(), c.vista_hora);
        }
        guion_.cajas.clear();
        guion_.respuestas = {true};
        pulsar_aceptar(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        ASSERT_EQ(guion_.cajas.size(), 1u);
        // The callsign is already in the logbook, at least in the row being edited, yet the only
        // box is the save question: an edit skips the duplicate check.
        EXPECT_EQ(guion_.cajas[0].texto, L.QUESTION_SAVE);
        const auto r = logbook::registro(id);
        ASSERT_TRUE(r.ok() && r.valor());
        // The stored text comes back letter for letter: 1/2/2020 is not rewritten as 01/02/2020,
        // and 31/2/2024 is not replaced by the date of today that the field showed.
        EXPECT_EQ(r.valor()->date, c.fecha);
        EXPECT_EQ(r.valor()->time, c.hora);
    }

    // What the operator changes is written as the fields show it.
    insertar(Contacto{"LU2XYZ", "", "2024-03-05", "9h", "2m", "", "144.000", ""});
    const qint64 id = todos().back().id;
    auto d = abrir(id);
    // Only the date is touched, so it is written in the usual form while the unreadable time 9h
    // stays as it was.
    campo<QDateEdit>(*d, "fecha")->setDate(QDate(2023, 7, 9));
    guion_.respuestas = {true};
    pulsar_aceptar(*d);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const auto r = logbook::registro(id);
    ASSERT_TRUE(r.ok() && r.valor());
    EXPECT_EQ(r.valor()->date, "09/07/2023");
    EXPECT_EQ(r.valor()->time, "9h");
    // Five cases and this row: saving an edit updates its row and adds none.
    EXPECT_EQ(todos().size(), 6);
}

TEST_F(Dialogo, AWriteThatFailsKeepsTheDialogOpen) {
    auto d = abrir(std::nullopt, QStringLiteral("LU1ABC"));
    combo(*d, "banda")->setEditText(QStringLiteral("2m"));
    linea(*d, "frecuencia")->setText(QStringLiteral("144.000"));
    // The logbook in use is gone by the time the operator saves.
    EXPECT_FALSE(logbook::usar_libro(ruta(QStringLiteral("gone.db3"))).ok());
    guion_.respuestas = {true, true};
    pulsar_aceptar(*d);
    EXPECT_NE(d->result(), QDialog::Accepted);
    ASSERT_FALSE(guion_.cajas.empty());
    // Questions may come before the error, so the last box is the one that counts. The callsign
    // checked next shows that the operator's entry is still there to be saved again.
    EXPECT_EQ(guion_.cajas.back().tipo, "error");
    EXPECT_EQ(linea(*d, "estacion")->text(), "LU1ABC");
}

}  // namespace
