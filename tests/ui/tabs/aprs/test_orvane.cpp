// The Orvane tab and the spot dialog, offscreen; publishing against a loopback HTTPS server.
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include "support/https/servidor_https.h"
#include "ui/tabs/aprs/fixture.h"
#include "ui/tabs/cluster_dialog.h"
#include "ui/tabs/orvane.h"

namespace {

// Runs OrvaneTab and ClusterDialog with their outside effects replaced through Servicios: dialogs
// are handed to al_abrir_, background jobs wait in trabajos_, and opened pages are noted in urls_.
// The tests feed spot lists to mostrar() as a poll would, then read the filters and the rows still
// visible. Publishing goes from publicar() through the form and its question to a queued job,
// which the test runs by hand; publicacion() is then tried separately with the possible results.
// Nothing reaches the network until a queued job is called.
Spot spot(const QString& callsign, const QString& fecha, const QString& lugar,
          const QString& actividad = QStringLiteral("QRV")) {
    return {callsign,
            actividad,
            fecha,
            lugar,
            QStringLiteral("Dravik"),
            QStringLiteral("2024-02-01T10:00:00.123Z")};
}

class Orvane : public ConConcursos {
protected:
    void SetUp() override {
        // The base comes first because the configuration and the script used below belong to it.
        // The tab is built last, since it takes the finished services by move.
        ConConcursos::SetUp();
        OrvaneTab::Servicios s;
        // These lambdas read the members when called, not when created, so a test can change
        // conectado_ or ahora_ after the tab exists.
        s.conectado = [this] { return conectado_; };
        s.cuadros = guion_.cuadros();
        // The dialog is never executed modally: the script acts on it and the result is read
        // afterwards. With no script, or one that does not accept, the answer is false, as if the
        // operator had cancelled.
        s.ejecutar = [this](QDialog& d) {
            ++dialogos_abiertos_;
            if (al_abrir_) al_abrir_(d);
            return d.result() == QDialog::Accepted;
        };
        // Jobs are kept, not run, so a test can check that none was requested or run one at the
        // moment it chooses.
        s.en_thread = [this](std::function<Evento()> f) { trabajos_.push_back(std::move(f)); };
        s.abrir_url = [this](const QString& url) { urls_ << url; };
        s.ahora_utc = [this] { return ahora_; };
        tab_ = std::make_unique<OrvaneTab>(*cfg_, L, std::move(s));
    }

    QStringList entradas(const QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
    QStringList visibles() {
        QStringList l;
        for (int i = 0; i < tab_->tabla->topLevelItemCount(); ++i) {
            // A filter hides rows and leaves them in the tree, so counting the items alone would
            // include those filtered out.
            if (!tab_->tabla->topLevelItem(i)->isHidden())
                l << tab_->tabla->topLevelItem(i)->text(0);
        }
        return l;
    }
    void elegir(QComboBox* c, const QString& valor) {
        // The search is by the entry's data, not its visible text, and gives -1 when absent. The
        // assertion then leaves this helper with the filter unchanged, and the calling test goes
        // on.
        const int i = c->findData(valor);
        ASSERT_GE(i, 0) << valor.toStdString();
        c->setCurrentIndex(i);
    }

    bool conectado_ = true;
    std::vector<std::function<Evento()>> trabajos_;
    QStringList urls_;
    std::unique_ptr<OrvaneTab> tab_;
};

TEST_F(Orvane, AnIdenticalPollLeavesEverythingAsItWas) {
    std::vector<Spot> lista;
    for (int i = 0; i < 300; ++i) {
        // Odd numbers go to SALA1, which gives 150 of the 300 spots, the count expected at the
        // end.
        lista.push_back(spot(QStringLiteral("LU%1ABC").arg(i), QStringLiteral("01/02/2024"),
                             i % 2 ? QStringLiteral("SALA1") : QStringLiteral("SALA2")));
    }
    tab_->resize(800, 400);
    tab_->show();
    tab_->mostrar(lista);
    elegir(tab_->f_sala, QStringLiteral("SALA1"));
    // 201 is odd, so this row is in SALA1 and stays visible under the filter.
    QTreeWidgetItem* elegida = tab_->tabla->topLevelItem(201);
    tab_->tabla->setCurrentItem(elegida);
    QScrollBar* barra = tab_->tabla->verticalScrollBar();
    // Without a range to scroll, position 0 would match before and after and the check would mean
    // nothing. The small window and the 150 rows are there to provide one.
    ASSERT_GT(barra->maximum(), 0);
    barra->setValue(barra->maximum() / 2);
    const int posicion = barra->value();

    // A new vector with equal contents, so the tab has to compare the spots themselves and not the
    // container.
    tab_->mostrar(std::vector<Spot>(lista));
    // Compares item addresses: the very same row object must still be current, which rules out
    // clearing the tree and filling it again.
    EXPECT_EQ(tab_->tabla->currentItem(), elegida);
    EXPECT_EQ(barra->value(), posicion);
    EXPECT_EQ(tab_->f_sala->currentText(), "SALA1");
    EXPECT_EQ(visibles().size(), 150);
}

TEST_F(Orvane, ARoomFilterSurvivesANewListThatStillHoldsIt) {
    tab_->mostrar({spot("LU1ABC", "01/02/2024", "SALA1"), spot("EA4GKQ", "01/02/2024", "ZETA"),
                   spot("W1AW", "01/02/2024", "")});
    // The spot with an empty room adds no entry to the filter.
    EXPECT_EQ(entradas(tab_->f_sala), (QStringList{"All", "SALA1", "ZETA"}));
    elegir(tab_->f_sala, QStringLiteral("ZETA"));
    EXPECT_EQ(visibles(), QStringList{"EA4GKQ"});

    // PY2XX is new, so this list differs from the last one. The filter must be kept and also
    // applied to the spot that just arrived.
    tab_->mostrar({spot("LU1ABC", "01/02/2024", "SALA1"), spot("EA4GKQ", "01/02/2024", "ZETA"),
                   spot("PY2XX", "02/02/2024", "ZETA")});
    EXPECT_EQ(tab_->f_sala->currentText(), "ZETA");
    EXPECT_EQ(visibles(), (QStringList{"EA4GKQ", "PY2XX"}));

    // ZETA is no longer in the list. Keeping that filter would leave an empty table, so it falls
    // back to All.
    tab_->mostrar({spot("LU1ABC", "01/02/2024", "SALA1")});
    EXPECT_EQ(tab_->f_sala->currentText(), "All");
    EXPECT_EQ(visibles(), QStringList{"LU1ABC"});
}

TEST_F(Orvane, DaysByMonthThenDayAndCallsignsByPart) {
    tab_->mostrar({spot("LU1ABC", "31/12/2024 18:00", "A"), spot("ea1abd", "01/01/2025", "A"),
                   spot("AB1CD", "15/06/2025", "A"), spot("W1AW", "01/01/2026", "A")});
    // Entries drop the hour and the year: "31/12/2024 18:00" becomes 31/12, and the first of
    // January of 2025 and of 2026 share one entry. They run by month, then day.
    EXPECT_EQ(entradas(tab_->f_fecha), (QStringList{"All", "01/01", "15/06", "31/12"}));
    QTest::keyClicks(tab_->f_call, QStringLiteral("ab"));
    EXPECT_EQ(tab_->f_call->text(), "AB");
    // The typed text may be anywhere in the callsign and in either case: LU1ABC and ea1abd both
    // contain AB, W1AW does not.
    EXPECT_EQ(visibles(), (QStringList{"LU1ABC", "ea1abd", "AB1CD"}));
    // Both filters apply together. The day matches ea1abd and W1AW, and the callsign text leaves
    // the first; clearing that text brings W1AW back.
    elegir(tab_->f_fecha, QStringLiteral("01/01"));
    EXPECT_EQ(visibles(), QStringList{"ea1abd"});
    tab_->f_call->clear();
    EXPECT_EQ(visibles(), (QStringList{"ea1abd", "W1AW"}));
}

TEST_F(Orvane, AnActivityIsOneLineInTheListAndWholeInTheDialog) {
    const QString actividad = QStringLiteral("  IOTA  SA-001\nfrom 14:00\r\n\tall day ");
    Spot s = spot("LU1ABC", "01/02/2024", "SALA1", actividad);
    s.created_at = QStringLiteral("2024-02-01T09:05:59Z");
    tab_->mostrar({s});
    // Runs of spaces, tabs and line ends each shrink to one space, and the outer ones vanish.
    EXPECT_EQ(tab_->tabla->topLevelItem(0)->text(1), "IOTA SA-001 from 14:00 all day");
    QString visto, publicado;
    al_abrir_ = [&](QDialog& d) {
        auto& c = dynamic_cast<ClusterDialog&>(d);
        EXPECT_EQ(c.windowTitle(), "View Cluster - Orvane");
        EXPECT_TRUE(c.comentario->isReadOnly());
        visto = c.comentario->toPlainText();
        publicado = c.publicado_el->text();
        c.findChild<QPushButton*>(QStringLiteral("logo_orvane"))->click();
        // Accepting a spot only viewed publishes nothing and asks nothing.
        auto* botones = c.findChild<QDialogButtonBox*>();
        ASSERT_NE(botones, nullptr);
        for (QAbstractButton* b : botones->buttons()) {
            if (botones->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
        }
        EXPECT_EQ(c.result(), QDialog::Rejected);
        EXPECT_FALSE(c.datos_api);
    };
    tab_->ver(tab_->tabla->topLevelItem(0));
    EXPECT_TRUE(guion_.cajas.empty());
    // Outer and double spaces survive in the dialog; just the line ending differs, because the
    // text widget returns a plain newline. A copy is made since replace() changes the string it is
    // called on.
    EXPECT_EQ(visto, QString(actividad).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(publicado, "2024-02-01T09:05:59Z");  // no fraction: as received
    ASSERT_EQ(urls_.size(), 1);
    EXPECT_TRUE(urls_[0].endsWith(QStringLiteral("/clusters/")));
}

// A mouse double click shows the spot the operator saw under the pointer, though a poll
// rebuilt the list before it was drawn again; one gone from the list shows nothing.
TEST_F(Orvane, DoubleClickShowsTheSpotAsDrawn) {
    tab_->resize(900, 500);
    tab_->show();
    // The test depends on what has really been painted, so the window must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab_.get()));
    const Spot a = spot("LU1AAA", "01/02/2024", "SALA1", QStringLiteral("primero"));
    const Spot b = spot("LU2BBB", "01/02/2024", "SALA1", QStringLiteral("segundo"));
    QStringList vistos;
    al_abrir_ = [&](QDialog& d) {
        vistos << dynamic_cast<ClusterDialog&>(d).comentario->toPlainText();
    };
    tab_->mostrar({a});
    // repaint() draws at once, whereas update() would merely schedule it. It fixes the spot drawn
    // as the one the operator has seen.
    tab_->tabla->viewport()->repaint();
    // The point is measured while LU1AAA is the first row. The next list puts LU2BBB there without
    // a repaint, so the screen and the tree disagree at that spot.
    const QPoint donde = tab_->tabla->visualItemRect(tab_->tabla->topLevelItem(0)).center();
    tab_->mostrar({b, a});
    // Confirms that the tree already has the other spot at this point; otherwise the double click
    // would prove nothing.
    ASSERT_EQ(tab_->tabla->itemAt(donde)->text(0), "LU2BBB");
    QTest::mouseDClick(tab_->tabla->viewport(), Qt::LeftButton, {}, donde);
    EXPECT_EQ(vistos, QStringList{"primero"});

    // Now LU2BBB is drawn at that point, and the following list drops it. The tree holds LU1AAA
    // there, but opening that one would show a spot the operator did not click.
    tab_->tabla->viewport()->repaint();
    tab_->mostrar({a});
    QTest::mouseDClick(tab_->tabla->viewport(), Qt::LeftButton, {}, donde);
    EXPECT_EQ(vistos, QStringList{"primero"}) << "the spot drawn there is gone";
}

TEST_F(Orvane, PublishedTimes) {
    const struct {
        const char* created_at;
        const char* mostrado;
    } casos[] = {
        {"2024-02-01T10:00:00.123Z", "01/02/2024 10:00"},
        {"2024-12-31T23:59:59.5Z", "31/12/2024 23:59"},
        {"2024-12-31T23:59:59.123456", "31/12/2024 23:59"},
        {"2024-12-31T23:59:59.1234567Z", "2024-12-31T23:59:59.1234567Z"},
        {"2024-02-01T10:00:00Z", "2024-02-01T10:00:00Z"},
        {"2024-02-30T10:00:00.1Z", "2024-02-30T10:00:00.1Z"},
        {"", ""},
    };
    // Times with one, three or six decimals become day and minute, with or without the final Z,
    // and are cut rather than rounded: 23:59:59.5 stays 23:59. Seven decimals, no decimals, or an
    // impossible day such as 30 February come back untouched.
    for (const auto& c : casos) {
        EXPECT_EQ(ClusterDialog::publicado(QString::fromLatin1(c.created_at)), c.mostrado)
            << c.created_at;
    }
}

TEST_F(Orvane, PublishingOnlyWhileConnected) {
    conectado_ = false;
    tab_->boton_publicar->click();
    EXPECT_EQ(dialogos_abiertos_, 0);
    EXPECT_TRUE(guion_.cajas.empty());
}

TEST_F(Orvane, ThePublishingFormChecksAsksAndSends) {
    prueba::ServidorHttps srv(QStringLiteral("127.13.2.41"));
    srv.ruta(QStringLiteral("/api/crear-actividad/"), prueba::Respuesta::json("{}", 200));
    // Points the job at the local server, so it must be set before the job runs.
    qputenv("DRAVIK_URL_ORVANE", srv.base().toUtf8());
    // Day and month differ, so swapping them would show: the form must offer 2 January and send
    // 02/01/2025. The five seconds are dropped, leaving 03:04.
    ahora_ = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);

    // The room left empty: the form stays open with its message.
    al_abrir_ = [&](QDialog& d) {
        auto& c = dynamic_cast<ClusterDialog&>(d);
        EXPECT_EQ(c.windowTitle(), "Post to Orvane");
        EXPECT_EQ(c.estacion->text(), "LU1ABC");
        EXPECT_EQ(c.fecha->date(), QDate(2025, 1, 2));
        EXPECT_EQ(c.hora->time(), QTime(3, 4));
        c.plataforma->setText(QStringLiteral("Dravik"));
        c.comentario->setPlainText(QStringLiteral("IOTA"));
        // ok() is called twice on the same form. The first call stops at the missing room with an
        // error box; the second passes the checks and asks, and gets No because no answer is
        // queued. Hence the two boxes below.
        c.ok();
        EXPECT_EQ(c.result(), QDialog::Rejected);
        EXPECT_FALSE(c.datos_api);
        // Then filled in, and No to the question: closed, nothing published.
        c.sala->setText(QStringLiteral(" sala1 "));
        c.ok();
    };
    tab_->publicar();
    ASSERT_EQ(guion_.cajas.size(), 2u);
    EXPECT_EQ(guion_.cajas[0].tipo, "error");
    EXPECT_EQ(guion_.cajas[0].titulo, "Orvane");
    EXPECT_EQ(guion_.cajas[0].texto, "I do not enter the room or the TG");
    EXPECT_EQ(guion_.cajas[1].texto, "Do you confirm publishing the message on Orvane?");
    EXPECT_TRUE(trabajos_.empty());

    // A single Yes, for the question this second form asks.
    guion_.respuestas = {true};
    al_abrir_ = [](QDialog& d) {
        auto& c = dynamic_cast<ClusterDialog&>(d);
        c.plataforma->setText(QStringLiteral(" Dravik "));
        c.sala->setText(QStringLiteral(" sala1 "));
        c.comentario->setPlainText(QStringLiteral("  IOTA SA-001\nall day  "));
        c.ok();
    };
    tab_->publicar();
    ASSERT_EQ(trabajos_.size(), 1u);
    // The request is sent here, on the test's own thread. The std::get below throws if the job
    // returned another kind of event.
    const Evento resultado = trabajos_[0]();  // as the worker would
    EXPECT_EQ(std::get<ev::publicacion>(resultado).status, 200);
    const auto ps = srv.peticiones();
    ASSERT_EQ(ps.size(), 1u);
    // The list is ordered, so the position of the fields counts as well as their values. Outer
    // spaces are trimmed and the room goes out in capitals, but the line break inside the activity
    // is kept.
    const QList<QPair<QString, QString>> esperado = {{"date", "02/01/2025"},
                                                     {"time", "03:04"},
                                                     {"lugar", "SALA1"},
                                                     {"tipo_lugar", "Dravik"},
                                                     {"actividad", "IOTA SA-001\nall day"},
                                                     {"callsign", "LU1ABC"}};
    EXPECT_EQ(ps[0].formulario(), esperado);
}

TEST_F(Orvane, TheClustersAnswerIsShown) {
    const struct {
        std::optional<int> status;
        const char* tipo;
        const char* titulo;
        const char* texto;
    } casos[] = {
        {200, "info", "Sent", "Successful publication"},
        {301, "error", "Error", "User not allowed"},
        {500, "error", "Error", "Unable to connect to dravik.vazadev.net"},
        {std::nullopt, "error", "Error", "Unable to connect to dravik.vazadev.net"},
    };
    // An empty status, meaning no answer code at all, gives the same message as a 500, while 301
    // is reported as a user who is not allowed. The call goes straight to publicacion(), so no
    // server is involved.
    for (const auto& c : casos) {
        guion_.cajas.clear();
        tab_->publicacion(c.status);
        ASSERT_EQ(guion_.cajas.size(), 1u);
        EXPECT_EQ(guion_.cajas[0].tipo, c.tipo);
        EXPECT_EQ(guion_.cajas[0].titulo, c.titulo);
        EXPECT_EQ(guion_.cajas[0].texto, c.texto);
    }
}

}  // namespace
