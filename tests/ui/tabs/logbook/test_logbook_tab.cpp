/*
 * Checks the logbook tab from the pure filter functions up to switching between logbook files. The
 * tab tests drive it as an operator would: contacts are stored first, abrir() builds the tab over
 * them, and then the widgets are clicked or filled and the view, the counter and the selection are
 * read back. Message boxes, file dialogs, the clock and the contact dialog are replaced by
 * scripted ones, so answers and file names must be queued in guion_ before the click that uses
 * them. Notices collect in toasts_, and upload jobs in trabajos_, where they wait until a test
 * runs them.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "core/core.h"
#include "core/logbook/adif.h"
#include "lang/formato.h"
#include "support/https/autoridad.h"
#include "support/https/servidor_https.h"
#include "ui/qso_dialog.h"
#include "ui/tabs/logbook.h"
#include "ui/tabs/logbook/fixture.h"

using filtro_libro::Periodo;

namespace {

// Both ends of a range belong to it, and today counts as one of the days: the last 7 days on 15
// January begin on the 9th, not on the 8th. The last 30 begin on 17 December, 15 days in December
// plus 15 in January.
TEST(FiltroLibro, PeriodRanges) {
    struct Caso {
        QDate hoy;
        Periodo periodo;
        QDate desde, hasta;
    };
    const QDate ene(2025, 1, 15);
    // The January rows cross into the year before. The last two cross a leap February: the month
    // before 31 March 2024 ends on the 29th, and seven days ending on 3 March begin on 26 February
    // because the 29th is counted.
    const Caso casos[] = {
        {ene, Periodo::hoy, ene, ene},
        {ene, Periodo::dias_7, QDate(2025, 1, 9), ene},
        {ene, Periodo::dias_30, QDate(2024, 12, 17), ene},
        {ene, Periodo::mes, QDate(2025, 1, 1), ene},
        {ene, Periodo::mes_anterior, QDate(2024, 12, 1), QDate(2024, 12, 31)},
        {ene, Periodo::anio, QDate(2025, 1, 1), ene},
        {QDate(2024, 3, 31), Periodo::mes_anterior, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2024, 3, 3), Periodo::dias_7, QDate(2024, 2, 26), QDate(2024, 3, 3)},
    };
    for (const Caso& c : casos) {
        const auto r = filtro_libro::rango(c.periodo, c.hoy);
        // Stops the test when no range comes back, since r is dereferenced on the next lines.
        ASSERT_TRUE(r) << int(c.periodo);
        EXPECT_EQ(r->first, c.desde) << int(c.periodo) << " " << c.hoy.toString().toStdString();
        EXPECT_EQ(r->second, c.hasta) << int(c.periodo) << " " << c.hoy.toString().toStdString();
    }
    // Neither of these can be worked out from today's date: one has no limits, and the other takes
    // its dates from the two date fields. An empty result tells the caller so.
    EXPECT_FALSE(filtro_libro::rango(Periodo::todos, ene));
    EXPECT_FALSE(filtro_libro::rango(Periodo::personalizado, ene));
}

// A stored day/month/year text becomes a year-month-day key, so that comparing keys as text
// compares dates. One-digit days and months are padded with a zero. Whatever is not a real date in
// that form gives an empty key: 29 February 2023, year-first order, a two-digit year, a
// three-digit day, a leading space or digits from another script.
TEST(FiltroLibro, StoredDatesAndNormalizedTexts) {
    const QPair<QString, QString> fechas[] = {
        {"05/03/2024", "20240305"}, {"5/3/2024", "20240305"},
        {"31/12/1999", "19991231"}, {"29/02/2024", "20240229"},
        {"29/02/2023", ""},         {"2024-03-05", ""},
        {"05/03/24", ""},           {"005/03/2024", ""},
        {" 05/03/2024", ""},        {"", ""},
        {"٠٥/٠٣/٢٠٢٤", ""},
    };
    for (const auto& [fecha, clave] : fechas)
        EXPECT_EQ(filtro_libro::fecha_ordenable(fecha), clave) << fecha.toStdString();
    // Case and accents both disappear, so a search typed without accents still finds the accented
    // name, and the other way round.
    EXPECT_EQ(filtro_libro::normalizar("Müller"), "muller");
    EXPECT_EQ(filtro_libro::normalizar("ÑANDÚ"), "nandu");
    EXPECT_EQ(filtro_libro::normalizar("João Ç"), "joao c");
}

// Fixture for the tab tests: it records the notices, fixes today's date and lets each test act
// inside the contact dialog through rellenar_.
class Pestana : public ConPestanaLibro {
protected:
    void SetUp() override {
        ConPestanaLibro::SetUp();
        // The callback passes the text first and the color second; the pair is stored the other
        // way round.
        s_.toast = [this](const QString& t, const QString& c) { toasts_.push_back({c, t}); };
        // Takes the place of showing the dialog. With no rellenar_ set the dialog counts as
        // cancelled; otherwise the function fills it in, and only a dialog that really reached
        // Accepted counts as saved.
        s_.ejecutar_dialogo = [this](QsoDialog& d) {
            if (!rellenar_) return false;
            rellenar_(d);
            return d.result() == QDialog::Accepted;
        };
        s_.hoy = [] { return HOY; };
    }
    // As the operator chooses it from the list.
    void periodo(Periodo p) {
        auto* c = hijo<QComboBox>("filtro_periodo");
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is emitted by hand. The index is the enum value, so the list
        // must keep the order of Periodo.
        c->setCurrentIndex(int(p));
        emit c->activated(int(p));
    }
    // The entries as the list shows them, including the first one, which stands for all bands.
    QStringList bandas() {
        QStringList r;
        auto* b = hijo<QComboBox>("filtro_band");
        for (int i = 0; i < b->count(); ++i) r << b->itemText(i);
        return r;
    }

    // A date in the middle of January puts the last 30 days and the previous month partly or
    // wholly in the year before.
    static inline const QDate HOY{2025, 1, 15};
    std::vector<std::pair<QString, QString>> toasts_;  // color, text
    std::function<void(QsoDialog&)> rellenar_;
};

TEST_F(Pestana, PeriodsCountDatesAtTheirBoundaries) {
    // Each callsign carries its position, C0 to C8. C1 is the first of the last 7 days and C2
    // falls one day short; C3 and C4 are the ends of December, and C5 is the day before it. C6 is
    // tomorrow, and C7 and C8 have no valid date.
    for (const char* f : {"15/01/2025", "9/1/2025", "08/01/2025", "31/12/2024", "01/12/2024",
                          "30/11/2024", "16/01/2025", "no date", "31/02/2025"})
        insertar(contacto_en(QStringLiteral("C%1").arg(todos().size()), f));
    abrir();
    EXPECT_EQ(contador(), cuenta(9, 9)) << "All shows undated contacts too";
    EXPECT_FALSE(hijo<QDateEdit>("filtro_desde")->isEnabled());
    // While all contacts are shown the date fields are disabled, yet they already hold the last 30
    // days.
    EXPECT_EQ(hijo<QDateEdit>("filtro_desde")->date(), QDate(2024, 12, 17));
    EXPECT_EQ(hijo<QDateEdit>("filtro_hasta")->date(), HOY);

    struct Caso {
        Periodo p;
        QStringList vista;
    };
    // Tomorrow's contact, C6, appears only under All, because the other periods end today or
    // earlier. The last 30 days begin on 17 December, which takes in C3 and leaves out C4.
    const Caso casos[] = {
        {Periodo::hoy, {"C0"}},
        {Periodo::dias_7, {"C0", "C1"}},
        {Periodo::dias_30, {"C0", "C1", "C2", "C3"}},
        {Periodo::mes, {"C0", "C1", "C2"}},
        {Periodo::mes_anterior, {"C3", "C4"}},
        {Periodo::anio, {"C0", "C1", "C2"}},
        {Periodo::todos, {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}},
    };
    for (const Caso& c : casos) {
        periodo(c.p);
        EXPECT_EQ(en_vista(), c.vista) << int(c.p);
        EXPECT_EQ(contador(), cuenta(c.vista.size(), 9));
        // The date fields can be edited under every period but All.
        EXPECT_EQ(hijo<QDateEdit>("filtro_desde")->isEnabled(), c.p != Periodo::todos);
    }
}

// The dates are worked out when the operator picks the period, not on each load: a tab left open
// past midnight keeps showing the same day until the period is picked again.
TEST_F(Pestana, APeriodKeepsItsDatesUntilChosenAgain) {
    insertar(contacto_en("C0", "15/01/2025"));
    insertar(contacto_en("C1", "16/01/2025"));
    QDate hoy = HOY;
    // The clock reads the local variable by reference, so the test can move to the next day while
    // the tab is open.
    s_.hoy = [&hoy] { return hoy; };
    abrir();
    periodo(Periodo::hoy);
    EXPECT_EQ(en_vista(), QStringList({"C0"}));
    hoy = hoy.addDays(1);
    // A reload on the 16th must still filter by the 15th.
    tab_->cargar();
    EXPECT_EQ(en_vista(), QStringList({"C0"}));
    // Picking the same entry again does not change the index, so the tab has to act on the
    // activated signal to renew the dates.
    periodo(Periodo::hoy);
    EXPECT_EQ(en_vista(), QStringList({"C1"}));
    EXPECT_EQ(hijo<QDateEdit>("filtro_desde")->date(), hoy);
}

TEST_F(Pestana, EditingADateSwitchesToCustomAndKeepsTheDates) {
    for (const char* f : {"15/01/2025", "14/01/2025", "10/01/2025"})
        insertar(contacto_en(QStringLiteral("C%1").arg(todos().size()), f));
    abrir();
    periodo(Periodo::hoy);
    auto* desde = hijo<QDateEdit>("filtro_desde");
    auto* hasta = hijo<QDateEdit>("filtro_hasta");
    // Changing one date moves the period to custom without touching the other date. The range is
    // now 14 to 15 January, which lets C1 in and keeps C2, of the 10th, out.
    desde->setDate(QDate(2025, 1, 14));
    EXPECT_EQ(hijo<QComboBox>("filtro_periodo")->currentIndex(), int(Periodo::personalizado));
    EXPECT_EQ(desde->date(), QDate(2025, 1, 14));
    EXPECT_EQ(hasta->date(), HOY);
    EXPECT_EQ(en_vista(), QStringList({"C0", "C1"}));

    // From after To leaves nothing in view and no selection.
    desde->setDate(QDate(2025, 1, 16));
    EXPECT_EQ(contador(), cuenta(0, 3));
    EXPECT_FALSE(tab_->seleccionado());

    // Clearing brings back all three contacts, and with them a selection on the first row.
    boton(L.FILTRO_LIMPIAR)->click();
    EXPECT_EQ(hijo<QComboBox>("filtro_periodo")->currentIndex(), int(Periodo::todos));
    EXPECT_FALSE(desde->isEnabled());
    EXPECT_EQ(contador(), cuenta(3, 3));
    EXPECT_EQ(seleccion(), "C0");
}

// Text filters look for a fragment anywhere in the field, ignoring case, accents and surrounding
// spaces, and a contact must pass all the filters at once.
TEST_F(Pestana, TextAndBandFilters) {
    auto con = [](const char* call, const char* name, const char* band, const char* comment) {
        Contacto c = contacto(call, comment);
        c.name = QString::fromUtf8(name);
        c.band = QString::fromUtf8(band);
        return c;
    };
    // The data is uneven on purpose: a band with spaces around it, an empty band, and the same
    // name and word with and without accents.
    insertar(con("LU1ABC", "Hans Müller", " 2m ", "Feliz Año"));
    insertar(con("EA1ABD", "Ñandú", "70cm", ""));
    insertar(con("XABC", "MULLER", "", "ano nuevo"));
    insertar(con("W1AW", "Ann", "2m", ""));
    abrir();
    // Bands are trimmed and listed once, and the empty one is left out: four contacts give two
    // bands after the entry for all.
    EXPECT_EQ(bandas(), QStringList({L.FILTRO_TODAS, "2m", "70cm"}));

    struct Caso {
        const char* call;
        const char* name;
        const char* comment;
        const char* band;
        QStringList vista;
    };
    // For example, "ABC" alone finds LU1ABC and XABC; with the band 2m only LU1ABC is left, since
    // XABC has no band.
    const Caso casos[] = {
        {"abc", "", "", "", {"LU1ABC", "XABC"}},
        {" 1ab ", "", "", "", {"LU1ABC", "EA1ABD"}},
        {"", "muller", "", "", {"LU1ABC", "XABC"}},
        {"", " MÜLLER ", "", "", {"LU1ABC", "XABC"}},
        {"", "nandu", "", "", {"EA1ABD"}},
        {"", "", "AÑO", "", {"LU1ABC", "XABC"}},
        {"", "", "", "2m", {"LU1ABC", "W1AW"}},
        {"ABC", "", "", "2m", {"LU1ABC"}},
        {"ZZZ", "", "", "", {}},
    };
    // Every case sets all four filters, blank ones included, so nothing is left over from the case
    // before.
    for (const Caso& c : casos) {
        hijo<QLineEdit>("filtro_call")->setText(c.call);
        hijo<QLineEdit>("filtro_name")->setText(QString::fromUtf8(c.name));
        hijo<QLineEdit>("filtro_comment")->setText(QString::fromUtf8(c.comment));
        auto* b = hijo<QComboBox>("filtro_band");
        // Index 0 is the entry for all bands, used when the case names none.
        b->setCurrentIndex(*c.band ? b->findText(c.band) : 0);
        EXPECT_EQ(en_vista(), c.vista) << c.call << "|" << c.name << "|" << c.band;
        EXPECT_EQ(contador(), cuenta(c.vista.size(), 4));
    }

    // The chosen band stays chosen across a reload while some contact still has it.
    boton(L.FILTRO_LIMPIAR)->click();
    auto* b = hijo<QComboBox>("filtro_band");
    b->setCurrentIndex(b->findText("70cm"));
    insertar(con("K1ZZ", "", "6m", ""));
    tab_->cargar();
    EXPECT_EQ(bandas(), QStringList({L.FILTRO_TODAS, "2m", "6m", "70cm"}));
    EXPECT_EQ(b->currentText(), "70cm");
    EXPECT_EQ(en_vista(), QStringList({"EA1ABD"}));
    // Row 1 is EA1ABD, the only contact on 70cm. Once it is gone the chosen band no longer exists,
    // so the filter falls back to all bands instead of hiding everything: five contacts less one
    // gives 4 of 4.
    ASSERT_TRUE(logbook::eliminar(todos()[1].id).ok());
    tab_->cargar();
    EXPECT_EQ(b->currentIndex(), 0);
    EXPECT_EQ(contador(), cuenta(4, 4));
}

TEST_F(Pestana, TypedCallsignFilterTurnsUpperCase) {
    abrir();
    auto* f = hijo<QLineEdit>("filtro_call");
    // Sends real key presses, as typing does, and the field itself must show the capitals.
    QTest::keyClicks(f, "lu1");
    EXPECT_EQ(f->text(), "LU1");
}

TEST_F(Pestana, AddEditAndDeleteKeepASensibleSelection) {
    for (const char* c : {"AA1AA", "BB1BB", "CC1CC"}) insertar(contacto(c));
    auto& tab = abrir();
    EXPECT_EQ(seleccion(), "AA1AA");

    // Runs inside agregar(), while the dialog exists. The callsign and name given to agregar()
    // must already be in their fields, and the yes is queued before Accept asks its question.
    rellenar_ = [this](QsoDialog& d) {
        EXPECT_EQ(d.windowTitle(), L.ADD_LOGBOOK);
        EXPECT_EQ(d.findChild<QLineEdit*>("estacion")->text(), "DD1DD");
        EXPECT_EQ(d.findChild<QLineEdit*>("nombre")->text(), "Dan");
        guion_.respuestas = {true};
        pulsar_aceptar(d);
    };
    tab.agregar("DD1DD", "Dan");
    // The new contact becomes the selected one, although the first row was selected before.
    EXPECT_EQ(seleccion(), "DD1DD");
    ASSERT_FALSE(toasts_.empty());
    EXPECT_EQ(toasts_.back(), std::make_pair(QString("blue"), QString(L.POPUP_ADD_LOGBOOK)));

    // Edit the second row: the selection stays on it.
    tab.registro()->setCurrentIndex(tab.registro()->model()->index(1, 0));
    rellenar_ = [this](QsoDialog& d) {
        EXPECT_EQ(d.windowTitle(), L.EDIT_LOGBOOK);
        d.findChild<QLineEdit*>("estacion")->setText("BB2BB");
        guion_.respuestas = {true};
        pulsar_aceptar(d);
    };
    boton(L.BTN_LOG_EDIT)->click();
    EXPECT_EQ(seleccion(), "BB2BB");
    EXPECT_EQ(toasts_.back().second, L.POPUP_EDIT_LOGBOOK);

    // Cancelled dialogs change nothing and say nothing.
    rellenar_ = nullptr;
    // With rellenar_ empty both dialogs below end as cancelled, so the number of notices must not
    // grow.
    const size_t avisos = toasts_.size();
    boton(L.BTN_LOG_ADD)->click();
    boton(L.BTN_LOG_EDIT)->click();
    EXPECT_EQ(toasts_.size(), avisos);

    // No to the question deletes nothing.
    guion_.respuestas = {false};
    boton(L.BTN_LOG_DEL)->click();
    EXPECT_EQ(todos().size(), 4);
    EXPECT_EQ(guion_.cajas.back().texto, L.QUESTION_DELETE);

    // Deleting the middle row selects the one that took its place; the last, the new last.
    guion_.respuestas = {true};
    // The selection is on BB2BB in row 1. After the deletion CC1CC moves up into row 1 and takes
    // the selection.
    boton(L.BTN_LOG_DEL)->click();
    EXPECT_EQ(en_vista(), QStringList({"AA1AA", "CC1CC", "DD1DD"}));
    EXPECT_EQ(seleccion(), "CC1CC");
    EXPECT_EQ(toasts_.back(), std::make_pair(QString("red"), QString(L.POPUP_DEL_LOGBOOK)));
    // DD1DD is in the last row, so no row takes its place and the selection goes up to the new
    // last one.
    tab.registro()->setCurrentIndex(tab.registro()->model()->index(2, 0));
    guion_.respuestas = {true};
    boton(L.BTN_LOG_DEL)->click();
    EXPECT_EQ(seleccion(), "CC1CC");

    // Deleting the only row in view leaves no selection.
    hijo<QLineEdit>("filtro_call")->setText("AA1");
    // The filter leaves only AA1AA in view. Deleting it gives 0 of 1: CC1CC is still stored but
    // hidden, and a hidden contact must not become selected.
    guion_.respuestas = {true};
    boton(L.BTN_LOG_DEL)->click();
    EXPECT_EQ(contador(), cuenta(0, 1));
    EXPECT_FALSE(tab.seleccionado());
    // Nothing selected: Edit and Remove do nothing.
    const size_t cajas = guion_.cajas.size();
    boton(L.BTN_LOG_DEL)->click();
    boton(L.BTN_LOG_EDIT)->click();
    EXPECT_EQ(guion_.cajas.size(), cajas);
}

// Export and upload work on the contacts in view, so with none in view they do nothing at all. New
// works on the whole logbook, whatever the filter hides.
TEST_F(Pestana, WithEveryRowHiddenOnlyNewActsAndItDeletesAll) {
    for (const char* c : {"AA1AA", "BB1BB"}) insertar(contacto(c));
    // Full credentials, and a file name further down, are supplied so that the empty view is the
    // only reason left for the buttons to do nothing.
    cfg_->set(&Ajustes::user_eqsl, QStringLiteral("user"));
    cfg_->set(&Ajustes::pass_eqsl, QStringLiteral("secret"));
    cfg_->set(&Ajustes::user_qrz, QStringLiteral("user"));
    cfg_->set(&Ajustes::pass_qrz, QStringLiteral("secret"));
    cfg_->set(&Ajustes::apikey_qrz, QStringLiteral("0123456789A"));
    abrir();
    hijo<QLineEdit>("filtro_call")->setText("ZZ");
    guion_.archivos = {ruta("x.adi")};
    for (const char* b : {"ADIF", "eQSL", "QRZ"}) boton(b)->click();
    EXPECT_TRUE(guion_.cajas.empty());
    EXPECT_TRUE(guion_.dialogos.empty());
    EXPECT_TRUE(trabajos_.empty());

    guion_.respuestas = {true};
    // Both contacts are hidden by the filter, and a yes still deletes them.
    boton(L.BTN_LOG_NEW)->click();
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].texto, L.QUESTION_DEL_ALL);
    EXPECT_TRUE(todos().isEmpty());
    EXPECT_EQ(contador(), cuenta(0, 0));
    EXPECT_EQ(toasts_.back(), std::make_pair(QString("red"), QString(L.POPUP_ALLDEL_LOGBOOK)));
    // An empty logbook is not asked about.
    boton(L.BTN_LOG_NEW)->click();
    EXPECT_EQ(guion_.cajas.size(), 1u);
}

TEST_F(Pestana, ExportWritesTheContactsInView) {
    cfg_->set(&Ajustes::my_call, QStringLiteral("LU9ME"));
    for (const char* c : {"AA1AA", "BB1BB", "AA2AA"}) insertar(contacto(c));
    abrir();
    hijo<QLineEdit>("filtro_call")->setText("AA");
    const QString sin_punto = ruta("log");
    // A longer file is already there under the final name. It must be replaced whole: if its tail
    // survived, the comparison of the full text below would fail.
    QFile previo(sin_punto + ".adi");
    ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
    previo.write(QByteArray(5000, 'x'));
    previo.close();
    guion_.archivos = {sin_punto};
    boton("ADIF")->click();
    ASSERT_EQ(guion_.dialogos.size(), 1u);
    EXPECT_EQ(guion_.dialogos[0].titulo, "ADIF");
    EXPECT_EQ(guion_.dialogos[0].filtro, "ADIF file (*.adi *.adif);;All files (*)");
    EXPECT_TRUE(guion_.dialogos[0].confirmar);
    // The extension is added to the chosen name, so nothing may appear under the bare name.
    EXPECT_FALSE(QFile::exists(sin_punto));
    QFile f(sin_punto + ".adi");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLocal8Bit(f.readAll());
    const auto ids = todos();
    // The expected text is built from the ids of the first and third contacts, the two that the
    // filter "AA" leaves in view.
    const auto esperado =
        logbook::adif("LU9ME", logbook::FormaAdif::adif, QList<qint64>{ids[0].id, ids[2].id});
    ASSERT_TRUE(esperado.ok());
    EXPECT_EQ(texto, esperado.valor());
    // Checks the content on its own as well, because a comparison of two wrong texts could still
    // match.
    EXPECT_EQ(texto.count("<eor>\n"), 2);
    EXPECT_TRUE(texto.contains("<call:5>AA2AA") && !texto.contains("BB1BB"));
    EXPECT_EQ(toasts_.back().second,
              L.ADIF_CREATE + QDir::toNativeSeparators(QFileInfo(f).absoluteFilePath()));

    // A name with a dot in its last component is taken as it is.
    guion_.archivos = {ruta("a.b/log.txt")};
    QDir().mkpath(ruta("a.b"));
    boton("ADIF")->click();
    EXPECT_TRUE(QFile::exists(ruta("a.b/log.txt")));
    EXPECT_FALSE(QFile::exists(ruta("a.b/log.txt.adi")));

    // A file that cannot be written is reported, without the success notice.
    const size_t avisos = toasts_.size();
    guion_.archivos = {ruta("missing/dir/log.adi")};
    boton("ADIF")->click();
    EXPECT_EQ(toasts_.size(), avisos);
    ASSERT_FALSE(guion_.cajas.empty());
    EXPECT_EQ(guion_.cajas.back().tipo, "error");
}

// The export runs on a worker behind a progress dialog; cancelling it leaves no file and no
// message, and frees the button for the next export.
TEST_F(Pestana, ACancelledExportLeavesNoFileAndSaysNothing) {
    for (const char* c : {"AA1AA", "BB1BB"}) insertar(contacto(c));
    // Jobs handed to the launcher are kept here while diferir is set, so the test decides when the
    // worker's part runs.
    std::vector<std::function<void()>> diferidos;
    bool diferir = false;
    s_.lanzar = [&](std::function<void()> job) {
        if (diferir) {
            diferidos.push_back(std::move(job));
        } else {
            job();
        }
        return true;
    };
    abrir();
    const QString destino = ruta("cancelado.adi");
    // Set only after the tab is open, so that its first load ran at once and just the export is
    // held back.
    diferir = true;
    guion_.archivos = {destino};
    boton("ADIF")->click();
    ASSERT_EQ(diferidos.size(), 1u);
    EXPECT_FALSE(boton("ADIF")->isEnabled());
    auto* progreso = tab_->findChild<QProgressDialog*>(QStringLiteral("progreso_adif"));
    ASSERT_NE(progreso, nullptr);
    // Does what pressing Cancel in the progress dialog does, before the job has started.
    emit progreso->canceled();
    diferir = false;
    // The held job runs after the cancellation and must notice it: no file, no box and no notice,
    // but the button is enabled again.
    diferidos[0]();
    EXPECT_FALSE(QFile::exists(destino));
    EXPECT_TRUE(guion_.cajas.empty());
    EXPECT_TRUE(toasts_.empty());
    EXPECT_TRUE(boton("ADIF")->isEnabled());

    guion_.archivos = {destino};
    boton("ADIF")->click();
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("<eor>\n"), 2);
    // A single notice in total: the second export gave it, the cancelled one gave none.
    ASSERT_EQ(toasts_.size(), 1u);
}

// Follows an upload through its stages: the credentials are checked, the operator is asked, and a
// job is queued that does the sending when it is run.
TEST_F(Pestana, UploadsNeedCredentialsAskAndRunOnAWorker) {
    prueba::Autoridad::global();
    prueba::ServidorHttps srv(QStringLiteral("127.0.91.1"));
    prueba::Respuesta pagina;
    pagina.cuerpo = "<html><body>Result: 2 out of 2 records added</body></html>";
    pagina.cabeceras = {{"Content-Type", "text/html"}};
    srv.ruta("/qslcard/importADIF.cfm", pagina);
    // Points the eQSL upload at the local server for the length of this test; it is unset again
    // below, so that later tests do not inherit it.
    qputenv("DRAVIK_URL_EQSL", srv.base().toUtf8());
    for (const char* c : {"AA1AA", "BB1BB", "AA2AA"}) insertar(contacto(c));
    cfg_->set(&Ajustes::user_eqsl, QStringLiteral("usr"));
    cfg_->set(&Ajustes::pass_eqsl, QStringLiteral("s3cr3t"));
    abrir();
    hijo<QLineEdit>("filtro_call")->setText("AA");

    // Three characters are too few, for either.
    boton("eQSL")->click();
    ASSERT_EQ(guion_.cajas.size(), 1u);
    EXPECT_EQ(guion_.cajas[0].tipo, "error");
    EXPECT_EQ(guion_.cajas[0].texto, L.LOGBOOK_NOT_USER_EQSL);
    cfg_->set(&Ajustes::user_qrz, QStringLiteral("user"));
    cfg_->set(&Ajustes::pass_qrz, QStringLiteral("pass"));
    // The user name and password have four characters and are long enough; the key has ten and is
    // not. With eleven, further down, it is accepted.
    cfg_->set(&Ajustes::apikey_qrz, QStringLiteral("0123456789"));
    boton("QRZ")->click();
    ASSERT_EQ(guion_.cajas.size(), 2u);
    EXPECT_EQ(guion_.cajas[1].texto, L.LOGBOOK_NOT_USER_QRZ);
    EXPECT_TRUE(trabajos_.empty());

    cfg_->set(&Ajustes::user_eqsl, QStringLiteral("user"));
    // The credentials are now sufficient, so the question appears. Answering no must leave no job
    // behind.
    guion_.respuestas = {false};
    boton("eQSL")->click();
    ASSERT_EQ(guion_.cajas.size(), 3u);
    EXPECT_EQ(guion_.cajas[2].titulo, L.LOGBOOK_TITLE);
    // The question says how many contacts will go out: 2 in view of 3 stored.
    EXPECT_EQ(guion_.cajas[2].texto, L.QUESTION_EQSL + "\n\n" + cuenta(2, 3));
    EXPECT_TRUE(trabajos_.empty());

    guion_.respuestas = {true};
    boton("eQSL")->click();
    ASSERT_EQ(trabajos_.size(), 1u);
    // Later filter changes do not change what the upload sends.
    hijo<QLineEdit>("filtro_call")->clear();
    Evento resultado;
    // The job runs away from the main thread, as in the program. The join comes before resultado
    // is read, so the two threads never use it at the same time.
    std::thread hilo([&] { resultado = trabajos_[0](); });
    hilo.join();
    ASSERT_TRUE(std::holds_alternative<ev::respuesta_eqsl>(resultado));
    EXPECT_EQ(std::get<ev::respuesta_eqsl>(resultado).texto, "Result: 2 out of 2 records added");
    const auto peticiones = srv.peticiones();
    ASSERT_EQ(peticiones.size(), 1u);
    const QString datos = peticiones[0].parametro("ADIFData");
    // Two records, though all three contacts are in view by now: the selection was fixed when the
    // button was clicked.
    EXPECT_EQ(datos.count("<eor>"), 2);
    EXPECT_TRUE(datos.contains("AA1AA") && datos.contains("AA2AA") && !datos.contains("BB1BB"));
    EXPECT_EQ(peticiones[0].parametro("EQSL_USER"), "user");
    for (const auto& c : guion_.cajas) EXPECT_FALSE(c.texto.contains("s3cr3t"));
    qunsetenv("DRAVIK_URL_EQSL");

    cfg_->set(&Ajustes::apikey_qrz, QStringLiteral("0123456789A"));
    guion_.respuestas = {true};
    boton("QRZ")->click();
    // The filter was cleared above, so the question now counts 3 of 3. The job is queued but not
    // run here.
    EXPECT_EQ(guion_.cajas.back().texto, L.QUESTION_QRZ + "\n\n" + cuenta(3, 3));
    EXPECT_EQ(trabajos_.size(), 2u);
}

class Libros : public Pestana {
protected:
    // The stored setting: empty for the default logbook, relative for a file inside the data
    // folder, and the chosen path for a file elsewhere.
    QString ajuste() const { return cfg_->get(&Ajustes::logbook); }
    QString nombre_mostrado() { return hijo<QLabel>("libro")->text(); }
};

TEST_F(Libros, NewDatabaseIsMadeRefusedWhenItExistsAndRemembered) {
    insertar(contacto("AA1AA"));
    abrir();
    // Inside the data folder, the extension added: stored relative.
    guion_.archivos = {ruta("DATABASE/club")};
    boton(L.LIBRO_NUEVA)->click();
    ASSERT_EQ(guion_.dialogos.size(), 1u);
    EXPECT_EQ(guion_.dialogos[0].titulo, L.LIBRO_NUEVA);
    EXPECT_EQ(guion_.dialogos[0].filtro, L.LIBRO_TIPO);
    // The file dialog does not ask about overwriting, because the tab itself refuses a name that
    // exists.
    EXPECT_FALSE(guion_.dialogos[0].confirmar);
    EXPECT_EQ(QDir(guion_.dialogos[0].carpeta), QDir(ruta("DATABASE")));
    EXPECT_EQ(QFileInfo(logbook::libro()), QFileInfo(ruta("DATABASE/club.db3")));
    EXPECT_EQ(ajuste(), "DATABASE/club.db3");
    EXPECT_EQ(nombre_mostrado(), "club.db3");
    EXPECT_EQ(contador(), cuenta(0, 0));
    EXPECT_EQ(toasts_.back().second, lang::formato(L.LIBRO_CREADA, "club.db3"));
    // A second Config reads the file from disk, which shows that the setting was saved and not
    // only changed in memory.
    Config leida(ruta("config.ini"), credenciales_en_memoria());
    leida.cargar();
    EXPECT_EQ(leida.get(&Ajustes::logbook), "DATABASE/club.db3");

    // The same name again, also when the tab adds the extension: refused, nothing changes.
    for (const QString& nombre : {ruta("DATABASE/club"), ruta("DATABASE/club.db3")}) {
        // Each round goes back to the default logbook first. If the refusal still switched files,
        // the check on the current logbook would show it.
        guion_.archivos = {nombre};
        (void)logbook::usar_libro(logbook::DATABASE());
        boton(L.LIBRO_NUEVA)->click();
        EXPECT_EQ(guion_.cajas.back().texto, L.LIBRO_EXISTE);
        EXPECT_EQ(guion_.cajas.back().titulo, L.LOGBOOK_TITLE);
        EXPECT_EQ(QFileInfo(logbook::libro()), QFileInfo(logbook::DATABASE()));
    }

    // Outside the data folder: stored as chosen.
    QTemporaryDir fuera;
    const QString otro = fuera.filePath("other.db3");
    guion_.archivos = {otro};
    boton(L.LIBRO_NUEVA)->click();
    EXPECT_EQ(ajuste(), otro);

    // Back to the default file: the setting is emptied.
    guion_.archivos = {ruta("DATABASE/../DATABASE/logbook.db3")};
    // The path takes a detour through "..", yet it must be recognized as the default file.
    boton(L.LIBRO_ABRIR)->click();
    EXPECT_EQ(ajuste(), "");
    EXPECT_EQ(contador(), cuenta(1, 1));
    EXPECT_EQ(toasts_.back().second, lang::formato(L.LIBRO_ABIERTA, "logbook.db3"));
    EXPECT_EQ(hijo<QLabel>("libro")->toolTip(),
              QDir::toNativeSeparators(QFileInfo(logbook::DATABASE()).absoluteFilePath()));

    // Cancelling a dialog changes nothing.
    const auto avisos = toasts_.size();
    // No file name is queued any more, so both dialogs end as cancelled.
    boton(L.LIBRO_NUEVA)->click();
    boton(L.LIBRO_ABRIR)->click();
    EXPECT_EQ(toasts_.size(), avisos);
}

TEST_F(Libros, TheFileNameIsTextAndAFailedReadNamesTheFile) {
    // The name contains markup. In a label that accepts rich text the tag would vanish and turn
    // the rest bold, so the label must be plain text.
    const QString archivo = ruta("DATABASE/<b>club.db3");
    ASSERT_TRUE(logbook::crear(archivo).ok());
    abrir();
    guion_.archivos = {archivo};
    boton(L.LIBRO_ABRIR)->click();
    ASSERT_EQ(QFileInfo(logbook::libro()), QFileInfo(archivo));
    EXPECT_EQ(hijo<QLabel>("libro")->textFormat(), Qt::PlainText);
    EXPECT_EQ(nombre_mostrado(), "<b>club.db3");

    // The table gone under the tab: the box says which file could not be read.
    sqlite3_cli(archivo, "DROP TABLE log;");
    const size_t antes = guion_.cajas.size();
    // The failed load gives exactly one box, with the file's path on its first line, and leaves an
    // empty view with a counter of 0 of 0.
    tab_->cargar();
    ASSERT_EQ(guion_.cajas.size(), antes + 1);
    EXPECT_EQ(guion_.cajas.back().tipo, "error");
    EXPECT_TRUE(guion_.cajas.back().texto.startsWith(QDir::toNativeSeparators(archivo) + "\n"))
        << guion_.cajas.back().texto.toStdString();
    EXPECT_EQ(contador(), cuenta(0, 0));
}

// Tries a text file, a database whose log table lacks most columns, and a file that does not
// exist. After each one the current logbook, the setting and the view must be as before.
TEST_F(Libros, OpeningAFileThatIsNoLogbookIsRefused) {
    insertar(contacto("AA1AA"));
    QFile texto(ruta("notes.db3"));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("not a database\n");
    texto.close();
    sqlite3_cli(ruta("other.db3"), "CREATE TABLE log(id INTEGER, callsign TEXT);");
    abrir();
    for (const char* nombre : {"notes.db3", "other.db3", "missing.db3"}) {
        guion_.archivos = {ruta(nombre)};
        boton(L.LIBRO_ABRIR)->click();
        EXPECT_EQ(guion_.cajas.back().tipo, "error");
        EXPECT_EQ(guion_.cajas.back().texto, L.LIBRO_INVALIDO) << nombre;
        EXPECT_EQ(QFileInfo(logbook::libro()), QFileInfo(logbook::DATABASE()));
        EXPECT_EQ(ajuste(), "");
        EXPECT_EQ(contador(), cuenta(1, 1));
    }
    // SQLite by default creates a missing file when it opens it, so this checks that a refused
    // name leaves no empty file behind.
    EXPECT_FALSE(QFile::exists(ruta("missing.db3")));

    // A file from before the mode column opens and shows an empty mode.
    sqlite3_cli(ruta("viejo.db3"),
                "CREATE TABLE log(id INTEGER PRIMARY KEY AUTOINCREMENT, callsign TEXT, name TEXT,"
                " date TEXT, time TEXT, band TEXT, comment TEXT, frecuency TEXT);"
                "INSERT INTO log(callsign,date) VALUES('OLD1','01/01/2020');");
    guion_.archivos = {ruta("viejo.db3")};
    boton(L.LIBRO_ABRIR)->click();
    EXPECT_EQ(ajuste(), "viejo.db3");
    EXPECT_EQ(en_vista(), QStringList({"OLD1"}));
    EXPECT_EQ(tab_->registro()->model()->index(0, 5).data().toString(), "");
}

TEST_F(Libros, ConfiguredLogbookIsUsedOrFallsBackWithANotice) {
    ASSERT_TRUE(logbook::crear(ruta("club.db3")).ok());
    // The contact is stored in the club file, and then the default logbook is made current again.
    // The tab must therefore switch by itself, from the setting, to show CLUB1.
    ASSERT_TRUE(logbook::usar_libro(ruta("club.db3")).ok());
    insertar(contacto("CLUB1"));
    (void)logbook::usar_libro(logbook::DATABASE());
    cfg_->set(&Ajustes::logbook, QStringLiteral("club.db3"));
    abrir();
    EXPECT_EQ(en_vista(), QStringList({"CLUB1"}));
    EXPECT_EQ(nombre_mostrado(), "club.db3");
    // The first tab is destroyed before the logbook and the setting change, so the second one
    // starts afresh.
    tab_.reset();

    (void)logbook::usar_libro(logbook::DATABASE());
    cfg_->set(&Ajustes::logbook, QStringLiteral("gone/none.db3"));
    abrir();
    EXPECT_EQ(QFileInfo(logbook::libro()), QFileInfo(logbook::DATABASE()));
    EXPECT_EQ(nombre_mostrado(), "logbook.db3");
    EXPECT_TRUE(toasts_.empty()) << "the notice waits a moment";
    // Waiting here keeps the event loop running, which the delayed notice needs in order to
    // appear.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts_.empty(); }, 30000));
    EXPECT_EQ(toasts_[0], std::make_pair(QString("red"),
                                         lang::formato(L.LIBRO_NO_ENCONTRADO, "gone/none.db3")));
    // Falling back does not rewrite the setting: the configured name stays, although the default
    // logbook is in use.
    EXPECT_EQ(ajuste(), "gone/none.db3");
}

}  // namespace
