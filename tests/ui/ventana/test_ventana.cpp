/*
 * Drives the whole main window against a local web server and, in the tests that call
 * con_master(), a master of the test's own. The settings in `cfg` and the surroundings in
 * `entorno` are set before abrir(), because the window acts on them as it starts; conectar() comes
 * after both. Closing and resetting the window and opening another on the same `cfg` stands for a
 * later start of the program. Message boxes, dialogs and alarm sounds are recorded in `cuadros`,
 * `dialogos` and `sonidos`, and a test scripts the answers beforehand. Work done on other threads
 * comes back through the event loop, so results are awaited with esperar() and not read at once.
 */
#include <sys/stat.h>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <thread>

#include "core/config.h"
#include "core/credenciales.h"
#include "core/dravik/dravik_client.h"
#include "core/hilos/trabajos.h"
#include "core/servicios/lookup.h"
#include "core/servicios/servicios.h"
#include "lang/formato.h"
#include "lang/textos.h"
#include "ui/dialogs_info.h"
#include "ui/dialogs_lista.h"
#include "ui/qso_dialog.h"
#include "ui/tabs/logbook.h"
#include "ui/tabs/main_tab.h"
#include "ui/tabs/monitor.h"
#include "ui/tabs/settings.h"
#include "ui/tamano_inicial.h"
#include "ui/toast.h"
#include "ui/ventana/actualizacion.h"
#include "ui/ventana/arranque_diferido.h"
#include "ui/ventana/aviso_alarmas.h"
#include "ui/ventana/escaneo.h"
#include "ui/ventana/estaciones.h"
#include "ui/ventana/ventana_prueba.h"
#include "ui/vumetro.h"

using namespace std::chrono_literals;
using prueba::esperar;
using prueba::web;

namespace {

class VentanaTest : public prueba::Ventana {};

QStringList etiquetas(QTabWidget* tabs) {
    QStringList r;
    for (int i = 0; i < tabs->count(); ++i) r << tabs->tabText(i);
    return r;
}

Whois estacion_whois(const char* call, const char* room = "A") {
    Whois w;
    w.call = QString::fromLatin1(call);
    w.room = QString::fromLatin1(room);
    w.device = QStringLiteral("WINDOWS");
    return w;
}

// Waits without running the event loop.
bool sin_eventos(const std::function<bool()>& condicion) {
    // At most 2000 looks of 10 ms, about 20 seconds. Only conditions that another thread makes
    // true can be awaited here: queued events and timers of this thread stand still meanwhile.
    for (int i = 0; i < 2000; ++i) {
        if (condicion()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Which file a path names: a save replaces the file by a rename.
ino_t nodo(const QString& ruta) {
    struct stat st {};
    // Zero stands for a missing file, so a caller comparing two results first checks that the
    // earlier one is not zero.
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST_F(VentanaTest, TabsInOrderInEveryLanguage) {
    for (const lang::Textos* L : {&lang::english, &lang::spanish, &lang::portugues}) {
        // Built directly and not through abrir(), since each round needs its own language. The
        // previous window is closed and destroyed before the next one takes the same settings.
        ventana = std::make_unique<MainWindow>(cfg, *L, entorno);
        EXPECT_EQ(etiquetas(ventana->pestanas()),
                  (QStringList{L->TAB_MAIN, L->TAB_MONITOR, L->TAB_LOGBOOK, "APRS", "Orvane",
                               L->TAB_SETTING, L->TAB_ABOUT}));
        EXPECT_EQ(ventana->pestanas()->widget(1), ventana->monitor_tab());
        ventana->close();
        ventana.reset();
    }
}

TEST_F(VentanaTest, ActivityPollerLivesOnlyOnTheMonitorTab) {
    // In place before the window opens, so that the first poll already finds one station to list.
    web().ruta(QStringLiteral("/api/active.json"),
               prueba::Respuesta::json(R"([{"Call":"LU9ZZZ","message":" hi ","room":"B",)"
                                       R"("startPTT2":""}])"));
    abrir();
    QTabWidget* tabs = ventana->pestanas();
    EXPECT_FALSE(ventana->poller_activos_vivo());
    tabs->setCurrentWidget(ventana->monitor_tab());
    EXPECT_TRUE(ventana->poller_activos_vivo());
    QTreeWidget* tabla = ventana->monitor_tab()->tabla;
    ASSERT_TRUE(esperar([&] { return tabla->topLevelItemCount() == 1; }));
    EXPECT_EQ(tabla->topLevelItem(0)->text(0), "LU9ZZZ");

    // Every round goes through the monitor first, so the poller is running each time and it is the
    // change of tab that stops it.
    for (QWidget* otra : {static_cast<QWidget*>(ventana->settings_tab()),
                          static_cast<QWidget*>(ventana->main_tab()),
                          static_cast<QWidget*>(ventana->logbook_tab())}) {
        tabs->setCurrentWidget(ventana->monitor_tab());
        tabs->setCurrentWidget(otra);
        EXPECT_FALSE(ventana->poller_activos_vivo())
            << tabs->tabText(tabs->currentIndex()).toStdString();
        EXPECT_FALSE(ventana->poller_clusters_vivo());
    }
    // Once stopped, no more requests reach the master (one in flight may still land).
    QTest::qWait(300);
    const int antes = web().contar(QStringLiteral("/api/active.json"));
    QTest::qWait(1500);
    EXPECT_EQ(web().contar(QStringLiteral("/api/active.json")), antes);
}

TEST_F(VentanaTest, StartWithoutRegistryNamesWhatFailedAndLeavesNoFile) {
    // The 404 has to be there before abrir(), because the registry is downloaded as part of the
    // start.
    web().ruta(QStringLiteral("/static/user.csv"), prueba::Respuesta::json("gone", 404));
    abrir();
    ASSERT_TRUE(esperar([&] { return !cuadros.empty(); }));
    ASSERT_EQ(cuadros.size(), 1u);
    EXPECT_EQ(cuadros[0].titulo, "Error");
    EXPECT_TRUE(cuadros[0].texto.contains(QLatin1String("registry")))
        << cuadros[0].texto.toStdString();
    // The box has to name the thing, the address and the status, enough for the operator to tell a
    // wrong master from a broken one.
    EXPECT_TRUE(cuadros[0].texto.contains(web().url(QStringLiteral("/static/user.csv"))));
    EXPECT_TRUE(cuadros[0].texto.contains(QLatin1String("404")));
    // Neither the partial download nor the registry itself may remain, or a later start would find
    // a file that was never completed.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("DATABASE/user.tmp"))));
    EXPECT_FALSE(QFile::exists(lookup::USER_CSV()));
}

TEST_F(VentanaTest, HealthyStartAsksNothing) {
    // Taken before opening: the server may have counted earlier requests, so only the growth from
    // here shows that this start asked for the version.
    const int consultas = web().contar(QStringLiteral("/version.json"));
    abrir();
    ASSERT_TRUE(esperar([&] { return QFile::exists(lookup::USER_CSV()); }));
    ASSERT_TRUE(esperar([&] { return web().contar(QStringLiteral("/version.json")) > consultas; }));
    // The request has been counted but its answer may still be on the way; a box it raised would
    // appear in this time.
    QTest::qWait(200);
    EXPECT_TRUE(cuadros.empty());
    EXPECT_EQ(ventana->main_tab()->combo_sala->count(), 4);
}

TEST_F(VentanaTest, ScanStepsHoldsOnVoiceAndStopsOnDisconnection) {
    con_master();
    cfg->set(&Ajustes::scan_rooms, QStringList{"A", "B", "C"});
    abrir();
    Escaneo& scan = ventana->escaneo();
    QPushButton* boton = ventana->main_tab()->btn_scan;

    ventana->escaneo().btn_scan();  // disconnected: nothing
    EXPECT_FALSE(scan.activo());
    EXPECT_FALSE(boton->property("activo").toBool());

    // Connected in U, a room outside the scan list, so that being in A afterwards can only come
    // from the scan's first step.
    conectar(QStringLiteral("U"));
    ventana->escaneo().btn_scan();
    EXPECT_TRUE(scan.activo());
    EXPECT_TRUE(boton->property("activo").toBool());
    EXPECT_EQ(ventana->cliente().room(), "A");  // the first step is at once
    EXPECT_EQ(ventana->main_tab()->sala(), "A");
    // Steps are taken by hand, without waiting for the timer's second.
    scan.scan_tick();
    EXPECT_EQ(ventana->cliente().room(), "B");

    // Voice in B holds the station there. No event loop runs while waiting, so the scan's
    // own timer cannot step meanwhile.
    ASSERT_TRUE(sin_eventos([&] {
        const auto e = master->estaciones();
        return !e.empty() && e.front().room == QLatin1String("B");
    }));
    master->emitir({QStringLiteral("LU7VOZ"), QStringLiteral("B"), 3,
                    master_prueba::frames_de_tono(600, 200ms, 0.3)});
    // The client notes the voice on a thread of its own, so this becomes true although no events
    // are delivered here.
    ASSERT_TRUE(sin_eventos([&] { return ventana->cliente().ultima_voz() > 0; }));
    // Two steps well within the five-second hold: without it the station would have gone on to C
    // and then back to A.
    scan.scan_tick();
    scan.scan_tick();
    EXPECT_EQ(ventana->cliente().room(), "B");

    ventana->escaneo().btn_scan();
    EXPECT_FALSE(scan.activo());
    EXPECT_FALSE(boton->property("activo").toBool());

    ventana->cliente().desconectar();
    ASSERT_FALSE(ventana->cliente().conectado());
    EXPECT_FALSE(scan.activo());
    EXPECT_FALSE(boton->property("activo").toBool());
    // Checked with no event loop in between: the poller ends inside desconectar() itself, not some
    // time later.
    EXPECT_FALSE(ventana->poller_whois_vivo());
}

TEST_F(VentanaTest, TheMeterPausesBetweenOversAndShowsTheNextOneWhole) {
    con_master();
    abrir();
    conectar();
    // Idle and dark: its timer stops.
    ASSERT_TRUE(esperar([&] { return !ventana->medidor_en_marcha(); }));
    EXPECT_TRUE(ventana->medidor()->en_reposo());

    // A station heard wakes it, and the tone's level is shown (0.3 of full scale: about
    // -13.5 dBFS RMS, -10.5 dBFS peak).
    ASSERT_TRUE(esperar([&] {
        const auto e = master->estaciones();
        return !e.empty() && e.front().room == QLatin1String("A");
    }));
    master->emitir({QStringLiteral("LU7VOZ"), QStringLiteral("A"), 3,
                    master_prueba::frames_de_tono(600, 400ms, 0.3)});
    // The full peak of the tone is 20·log10(0.3) = -10.46 dBFS, so a threshold of -11 is passed
    // only when the meter shows practically the whole level, not a part of its rise.
    ASSERT_TRUE(esperar([&] { return ventana->medidor()->pico() > -11.0; }));
    EXPECT_TRUE(ventana->medidor_en_marcha());
    EXPECT_NEAR(ventana->medidor()->retenido(), -10.5, 0.6);

    // After the over it falls to the bottom, then pauses again.
    ASSERT_TRUE(esperar([&] { return !ventana->medidor_en_marcha(); }));
    EXPECT_TRUE(ventana->medidor()->en_reposo());
    EXPECT_EQ(ventana->medidor()->rms(), Vumetro::MIN_DB);
}

// The program puts its style sheet on once the window is built; what the console lays out
// from it must follow.
TEST_F(VentanaTest, TheConsoleButtonsAreAsTallAsTransmitWithASheetPutOnBeforeShowing) {
    // The hook runs with the window built and not yet shown, so the sheet arrives after the
    // console has made its first layout.
    entorno.antes_de_mostrar = [] {
        qApp->setStyleSheet(QStringLiteral("QPushButton#transmit { padding: 30px; }"));
    };
    abrir();
    const auto* consola = ventana->findChild<QFrame*>(QStringLiteral("consola"));
    const auto* transmit = ventana->findChild<QPushButton*>(QStringLiteral("transmit"));
    ASSERT_TRUE(consola && transmit);
    // Padding of 30 px above and below already makes 60, and the text adds to it: a height over 60
    // shows that the sheet has taken effect before the buttons are compared.
    ASSERT_TRUE(esperar([&] { return ventana->isVisible() && transmit->height() > 60; }));
    // Transmit, mute and AGC.
    const auto botones = consola->findChildren<QPushButton*>();
    ASSERT_EQ(botones.size(), 3);
    // The sheet names only the transmit button, so the other two reach this height only if the
    // console passes it on to them.
    for (const QPushButton* b : botones) EXPECT_EQ(b->height(), transmit->height());
    // The sheet belongs to the whole application and would otherwise reach the windows of the
    // tests that follow.
    qApp->setStyleSheet(QString());
}

TEST_F(VentanaTest,
       WithASavedGeometryTheTabsBehindMainComeAfterTheFirstFrameAndEventsKeepTheirOrder) {
    // A first window, opened and closed only to leave a saved geometry. The resize gives the close
    // something to store, and the check on the setting makes sure the second start really has it.
    abrir();
    ASSERT_TRUE(esperar([&] { return ventana->isVisible(); }));
    ventana->resize(ventana->size() + QSize(40, 30));
    // The order of a window built whole, to compare with the deferred one. Inside this test the
    // name hides the function above.
    const QList<QString> etiquetas = [&] {
        QList<QString> r;
        for (int i = 0; i < ventana->pestanas()->count(); ++i) r << ventana->pestanas()->tabText(i);
        return r;
    }();
    ventana->close();
    ventana.reset();
    ASSERT_FALSE(cfg->get(&Ajustes::ventana).isEmpty());

    entorno.diferir_pestanas = true;
    abrir();
    // Until the deferred tabs are built their accessors return null, so code that may run this
    // early has to check them.
    EXPECT_FALSE(ventana->pestanas_completas());
    EXPECT_EQ(ventana->settings_tab(), nullptr);
    EXPECT_TRUE(ventana->windowIcon().isNull());
    const QSize tamano = ventana->size();
    // Raised before the tabs they reach exist: they wait, and the last one is what shows.
    std::thread([avisar = ventana->emisor()] {
        avisar(ev::dmr_ids{{QStringLiteral("7140001")}});
        avisar(ev::dmr_ids{{QStringLiteral("7140002"), QStringLiteral("7140003")}});
    }).join();

    ASSERT_TRUE(esperar([&] { return ventana->pestanas_completas(); }));
    // A second wait, since the tabs being complete does not yet mean that the held events have
    // been delivered.
    ASSERT_TRUE(esperar([&] {
        const auto* ids = ventana->settings_tab()->findChild<QComboBox*>(QStringLiteral("dmrid"));
        return ids->count() == 2;
    }));
    const auto* ids = ventana->settings_tab()->findChild<QComboBox*>(QStringLiteral("dmrid"));
    EXPECT_EQ(ids->itemText(0), QStringLiteral("7140002"));
    QList<QString> ahora;
    for (int i = 0; i < ventana->pestanas()->count(); ++i) ahora << ventana->pestanas()->tabText(i);
    EXPECT_EQ(ahora, etiquetas);
    // The late tabs go to their usual places: settings is the sixth, as in a window built whole.
    // Building them changes neither the tab the operator is on nor the size of the window.
    EXPECT_EQ(ventana->pestanas()->widget(5), ventana->settings_tab());
    EXPECT_EQ(ventana->pestanas()->currentIndex(), 0);
    EXPECT_EQ(ventana->size(), tamano);
    EXPECT_FALSE(ventana->windowIcon().isNull());
}

TEST_F(VentanaTest, WithASavedGeometryTheStartsLookUpsBeginOnceTheTabsAreBuilt) {
    abrir();
    // The first window's own request for the rooms has to be over before the count below is taken,
    // or it could be charged to the second window.
    ASSERT_TRUE(esperar([&] { return !ventana->main_tab()->salas().empty(); }));
    ventana->close();
    ventana.reset();

    entorno.diferir_pestanas = true;
    const QString salas = QStringLiteral("/api/rooms4.json");
    const int pedidas = web().contar(salas);
    abrir();
    // Built, the tabs behind Main not yet: the masters, the rooms, the station card and the
    // version wait, with no thread of theirs asking the network anything meanwhile.
    EXPECT_GE(ventana->trabajos_en_espera(), 4);
    // A plain sleep, not qWait(): running the event loop would let the tabs be built and the jobs
    // start, which is just what must not have happened yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(web().contar(salas), pedidas);

    ASSERT_TRUE(esperar([&] { return !ventana->main_tab()->salas().empty(); }));
    EXPECT_EQ(ventana->trabajos_en_espera(), 0);
    // Exactly one more request: the waiting job runs once and is not repeated by the tabs that
    // were built later.
    EXPECT_EQ(web().contar(salas), pedidas + 1);
}

TEST_F(VentanaTest, ClosedBeforeTheTabsAreBuiltTheWaitingJobsNeverStart) {
    abrir();
    ventana->close();
    ventana.reset();
    // Jobs of the first window may outlive it. They have to end before the count is taken, or a
    // late request of theirs would look like one from the second window.
    ASSERT_TRUE(esperar([] { return trabajos().activos() == 0; }));

    entorno.diferir_pestanas = true;
    const QString salas = QStringLiteral("/api/rooms4.json");
    const int pedidas = web().contar(salas);
    abrir();
    // Without jobs waiting at this point the checks after the close would pass without proving
    // anything.
    ASSERT_GT(ventana->trabajos_en_espera(), 0);
    ventana->close();
    EXPECT_EQ(ventana->trabajos_en_espera(), 0);
    // Past the moment an undrawn window would have started them.
    QTest::qWait(ArranqueDiferido::ESPERA_PRIMER_CUADRO + 300);
    EXPECT_EQ(web().contar(salas), pedidas);
}

TEST_F(VentanaTest, ClosedBeforeTheTabsBehindMainAreBuiltNothingHeldShowsAndTheWidthsStay) {
    abrir();
    ASSERT_TRUE(esperar([&] { return ventana->isVisible(); }));
    // The first window saves this width on closing. The second must not lose it although its
    // monitor tab does not exist yet when it is closed.
    ventana->monitor_tab()->tabla->setColumnWidth(1, 321);
    ventana->close();
    ventana.reset();

    entorno.diferir_pestanas = true;
    abrir();
    ASSERT_FALSE(ventana->pestanas_completas());
    // A failed registry download normally raises an error box. Here it is held because the tabs
    // are not built, and after the close there is no longer anyone to show it to.
    ventana->emisor()(ev::usuarios_actualizados{false, QStringLiteral("no route to host")});
    // A change of size gives the close something to write, so the settings are saved at the moment
    // when the widths could be lost.
    ventana->resize(ventana->size() + QSize(10, 10));
    ventana->close();
    QTest::qWait(100);
    EXPECT_TRUE(cuadros.empty());
    // The tabs are complete even after so early a close, with the saved widths in their tables,
    // and so the 321 of the monitor column is still in the settings.
    EXPECT_TRUE(ventana->pestanas_completas());
    EXPECT_EQ(cfg->get(&Ajustes::columnas).value(QStringLiteral("monitor")).value(1), 321);
}

TEST_F(VentanaTest, AWindowNeverDrawnStillGetsItsTabsAndEvents) {
    abrir();
    ventana->close();
    ventana.reset();

    entorno.diferir_pestanas = true;
    // Shown, but nowhere: no frame is ever drawn.
    entorno.antes_de_mostrar = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MainWindow*>(w)) w->setAttribute(Qt::WA_DontShowOnScreen);
    };
    abrir();
    ventana->emisor()(ev::dmr_ids{{QStringLiteral("7140005")}});
    // 300 ms of event loop without a frame do not build the tabs. They come later, from the time
    // limit `ArranqueDiferido::ESPERA_PRIMER_CUADRO`, which stands in for the first frame.
    QTest::qWait(300);
    EXPECT_FALSE(ventana->pestanas_completas());
    ASSERT_TRUE(esperar([&] { return ventana->pestanas_completas(); }));
    ASSERT_TRUE(esperar([&] {
        return ventana->settings_tab()
                   ->findChild<QComboBox*>(QStringLiteral("dmrid"))
                   ->currentText() == QStringLiteral("7140005");
    }));
}

TEST_F(VentanaTest, AFirstStartShowsBeforeTheTabsBehindMainAndEndsLargeEnoughForThem) {
    entorno.diferir_pestanas = true;
    abrir();
    EXPECT_FALSE(ventana->pestanas_completas());
    EXPECT_EQ(ventana->settings_tab(), nullptr);
    const QSize primero = ventana->size();
    // The first start's size, widened only where the window's own minimum asks for more.
    EXPECT_EQ(primero, tamano_inicial(*ventana).expandedTo(ventana->minimumSizeHint()));
    ventana->emisor()(ev::dmr_ids{{QStringLiteral("7140001")}});

    ASSERT_TRUE(esperar([&] { return ventana->pestanas_completas(); }));
    // As large as when every tab was built before showing (what the tabs ask for within two
    // thirds of the screen, at least their minimum), and never shrunk.
    const QSize pide = ventana->sizeHint()
                           .boundedTo(ventana->screen()->availableGeometry().size() * 2 / 3)
                           .expandedTo(ventana->minimumSizeHint());
    // Compared with the larger of the two sizes in each direction, so a window that was already
    // bigger must stay so. Growing may come a moment after the tabs, hence the wait.
    EXPECT_TRUE(esperar([&] {
        return ventana->width() >= std::max(pide.width(), primero.width()) &&
               ventana->height() >= std::max(pide.height(), primero.height());
    })) << ventana->width()
        << "x" << ventana->height();
    EXPECT_FALSE(ventana->windowIcon().isNull());
    ASSERT_TRUE(esperar([&] {
        return ventana->settings_tab()
                   ->findChild<QComboBox*>(QStringLiteral("dmrid"))
                   ->currentText() == QStringLiteral("7140001");
    }));
}

TEST_F(VentanaTest, ScanWithAnEmptyListDoesNothing) {
    con_master();
    abrir();
    conectar();
    ventana->escaneo().btn_scan();
    EXPECT_FALSE(ventana->escaneo().activo());
    EXPECT_FALSE(ventana->main_tab()->btn_scan->property("activo").toBool());
    // Still in the room of the connection: a refused scan does not move the station either.
    EXPECT_EQ(ventana->cliente().room(), "A");
}

TEST_F(VentanaTest, ScanListEditorOffersTheRoomsAndSaves) {
    abrir();
    // The editor offers the rooms known at the moment it opens, so they have to be loaded first.
    ASSERT_TRUE(esperar([&] { return ventana->main_tab()->salas().size() == 4; }));
    QStringList ofrecidas;
    // Runs in place of showing the dialog, and its result is the operator's answer: true accepts,
    // false cancels.
    al_dialogo = [&](QDialog& d) {
        auto& lista = dynamic_cast<ListaDialog&>(d);
        auto* combo = qobject_cast<QComboBox*>(lista.entrada());
        for (int i = 0; i < combo->count(); ++i) ofrecidas << combo->itemText(i);
        // Chosen in the entry but never added to the list, so U must not be among the saved rooms.
        combo->setCurrentText(QStringLiteral("U"));
        lista.lista()->addItems({QStringLiteral("ROOM1"), QStringLiteral("ROOM2")});
        return true;
    };
    ventana->escaneo().dialogo_scan(ventana.get());
    EXPECT_EQ(dialogos, std::vector<QString>{lang::english.TXT_SCAN});
    EXPECT_EQ(ofrecidas, (QStringList{"A", "B", "C", "U"}));
    EXPECT_EQ(cfg->get(&Ajustes::scan_rooms), (QStringList{"ROOM1", "ROOM2"}));
    // A second Config over the same file shows that the list reached the disk and not only the
    // settings in memory.
    Config leido(dir.filePath(QStringLiteral("config.ini")), nullptr);
    EXPECT_EQ(leido.get(&Ajustes::scan_rooms), (QStringList{"ROOM1", "ROOM2"}));

    al_dialogo = [](QDialog& d) {
        dynamic_cast<ListaDialog&>(d).lista()->clear();
        return false;  // cancelled: the list stays
    };
    ventana->escaneo().dialogo_scan(ventana.get());
    EXPECT_EQ(cfg->get(&Ajustes::scan_rooms), (QStringList{"ROOM1", "ROOM2"}));
}

TEST_F(VentanaTest, AlarmsSoundAndLogOncePerChange) {
    cfg->set(&Ajustes::alarmas, QStringList{"LU2AAA", "LU3BBB"});
    abrir();
    ASSERT_TRUE(esperar([&] { return ventana->main_tab()->sala() == QLatin1String("A"); }));
    // One log window for the whole session: it exists hidden before the first alarm and is shown
    // and refilled from then on.
    InfoDialog* log = ventana->avisos().aviso_alarma();
    EXPECT_EQ(log->windowTitle(), lang::english.TXT_ALARM_LOG);
    EXPECT_FALSE(log->isVisible());

    // Only LU2AAA is on the watch list; LU9XXX counts for the online table and never for an alarm.
    const std::vector<Whois> con_a = {estacion_whois("LU2AAA"), estacion_whois("LU9XXX")};
    ventana->ev_online(ev::online{con_a});
    EXPECT_EQ(sonidos, 1);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(log));
    EXPECT_EQ(log->windowModality(), Qt::NonModal);
    EXPECT_TRUE(log->mensaje()->toPlainText().startsWith(QLatin1String("LU2AAA\ton")));
    // The online list follows every list, failed or not.
    EXPECT_EQ(ventana->main_tab()->online->topLevelItemCount(), 2);

    // Hidden by hand, so that a log opened again by an unchanged list would be noticed.
    log->hide();
    ventana->ev_online(ev::online{con_a});  // nothing changed
    EXPECT_EQ(sonidos, 1);
    EXPECT_FALSE(log->isVisible());

    // No value means that the list could not be fetched, and that says nothing about who left. The
    // online table empties all the same, but the watch keeps its state.
    ventana->ev_online(ev::online{std::nullopt});  // a failed fetch: no "off"
    EXPECT_EQ(sonidos, 1);
    EXPECT_EQ(ventana->main_tab()->online->topLevelItemCount(), 0);

    // An empty list is a real answer: nobody is online, so the station last seen "on" now goes
    // "off".
    ventana->ev_online(ev::online{std::vector<Whois>{}});  // LU2AAA left
    EXPECT_EQ(sonidos, 2);
    EXPECT_TRUE(log->mensaje()->toPlainText().startsWith(QLatin1String("LU2AAA\toff")));
    // One line for the arrival and one for the departure, newest first. The repeated and the
    // failed lists added nothing, nor did LU3BBB, which was never online.
    EXPECT_EQ(log->mensaje()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
}

TEST_F(VentanaTest, AlarmLogLeavesTheKeyboardAndTheConsoleAlone) {
    cfg->set(&Ajustes::alarmas, QStringList{"LU2AAA", "LU3BBB"});
    con_master();
    abrir();
    conectar();
    auto* transmit = ventana->findChild<QPushButton*>(QStringLiteral("transmit"));
    ASSERT_NE(transmit, nullptr);
    // The button is usable only some time after the connection, and the click at the end needs it
    // enabled.
    ASSERT_TRUE(esperar([&] { return transmit->isEnabled(); }));
    ventana->pestanas()->setCurrentWidget(ventana->logbook_tab());
    auto* campo = ventana->logbook_tab()->findChild<QLineEdit*>(QStringLiteral("filtro_name"));
    ASSERT_NE(campo, nullptr);
    ventana->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    campo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), campo);

    // Typed through the window system, as the operator types: blocked windows get nothing.
    auto teclear = [&](const char* texto) {
        for (const char* c = texto; *c; ++c) QTest::keyClick(ventana->windowHandle(), *c);
    };
    InfoDialog* log = ventana->avisos().aviso_alarma();
    ventana->ev_online(ev::online{std::vector<Whois>{estacion_whois("LU2AAA")}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    // A window just shown may ask for the focus a moment later; delivering what is pending first
    // lets such a theft be seen by the checks below.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), ventana.get());
    EXPECT_EQ(QApplication::focusWidget(), campo);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    teclear("ab");

    // A second change: the same window, its text renewed; the focus stays put.
    ventana->ev_online(
        ev::online{std::vector<Whois>{estacion_whois("LU2AAA"), estacion_whois("LU3BBB")}});
    QApplication::processEvents();
    EXPECT_EQ(ventana->avisos().aviso_alarma(), log);
    int abiertos = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        abiertos += w->isVisible() && qobject_cast<InfoDialog*>(w);
    // Counts visible logs among all the top-level windows, since a second alarm that opened
    // another log would still leave the first one in place.
    EXPECT_EQ(abiertos, 1);
    EXPECT_TRUE(log->mensaje()->toPlainText().startsWith(QLatin1String("LU3BBB\ton")));
    EXPECT_EQ(QApplication::focusWidget(), campo);
    teclear("c");
    // All three letters, typed across two alarms: none was lost to the log and the text was not
    // selected and replaced in between.
    EXPECT_EQ(campo->text(), "abc");

    // The transmit button takes a click through the window system while the log is open.
    int clics = 0;
    QObject::connect(transmit, &QPushButton::clicked, [&clics] { ++clics; });
    // The click is given in window coordinates, so the centre of the button is mapped to them. A
    // modal log would swallow it before it reached the button.
    QTest::mouseClick(ventana->windowHandle(), Qt::LeftButton, {},
                      transmit->mapTo(ventana.get(), transmit->rect().center()));
    EXPECT_EQ(clics, 1);
    // The click really put the client on the air, so the over is ended before the test goes on.
    ventana->cliente().detener_tx();
    EXPECT_TRUE(log->isVisible());
}

TEST_F(VentanaTest, AlarmListEditorRestartsTheWatch) {
    cfg->set(&Ajustes::alarmas, QStringList{"LU2AAA"});
    abrir();
    ventana->ev_online(ev::online{std::vector<Whois>{estacion_whois("LU2AAA")}});
    ASSERT_EQ(sonidos, 1);
    al_dialogo = [](QDialog& d) {
        auto& lista = dynamic_cast<ListaDialog&>(d);
        auto* campo = qobject_cast<QLineEdit*>(lista.entrada());
        // Typed in lower case and expected as LU5NEW: the editor raises the callsign, which
        // matters because the stations in these lists carry theirs in upper case.
        QTest::keyClicks(campo, QStringLiteral("lu5new"));
        lista.add();
        return true;
    };
    ventana->avisos().dialogo_alarmas();
    EXPECT_EQ(dialogos, std::vector<QString>{lang::english.TXT_ALARM});
    EXPECT_EQ(cfg->get(&Ajustes::alarmas), (QStringList{"LU2AAA", "LU5NEW"}));
    // Every watched callsign starts "off" again: the one already online alarms again.
    ventana->ev_online(ev::online{std::vector<Whois>{estacion_whois("LU2AAA")}});
    EXPECT_EQ(sonidos, 2);
}

TEST_F(VentanaTest, IrASalaOnlyWhileConnectedAndNeverToTheTestRoom) {
    con_master();
    abrir();
    ASSERT_TRUE(esperar([&] { return ventana->main_tab()->salas().size() == 4; }));
    // Under this country only room U is listed. pais_changed() is called directly to refill the
    // room list, as setting the text alone does not stand for the operator's choice.
    ventana->main_tab()->combo_pais->setCurrentText(QStringLiteral("URUGUAY"));
    ventana->main_tab()->pais_changed();
    ventana->enlace().ir_a_sala(QStringLiteral("B"));
    EXPECT_EQ(ventana->main_tab()->sala(), "U");  // disconnected: untouched

    conectar(QStringLiteral("U"));
    // Neither the test room nor an empty name is a place to go, and both leave the connection
    // where it is.
    ventana->enlace().ir_a_sala(QStringLiteral("DEVTEST"));
    ventana->enlace().ir_a_sala(QString());
    EXPECT_EQ(ventana->cliente().room(), "U");
    ventana->enlace().ir_a_sala(QStringLiteral("B"));
    EXPECT_EQ(ventana->cliente().room(), "B");
    // B is not listed under Uruguay, so a jump asked for by name widens the country to ALL;
    // otherwise the room could not be shown as selected.
    EXPECT_EQ(ventana->main_tab()->combo_pais->currentText(), "ALL");
    EXPECT_EQ(ventana->main_tab()->sala(), "B");
}

TEST_F(VentanaTest, AutomaticConnectionKeepsTheOperatorsCountry) {
    con_master();
    abrir();
    ASSERT_TRUE(esperar([&] { return ventana->main_tab()->salas().size() == 4; }));
    MainTab* tab = ventana->main_tab();
    tab->combo_pais->setCurrentText(QStringLiteral("URUGUAY"));
    tab->pais_changed();

    // Not listed under Uruguay: the selection and the country stay.
    cfg->set(&Ajustes::auto_room, QStringLiteral("B"));
    // Unlike ir_a_sala(), the automatic connection never widens the country: with B out of the
    // list it connects to the room already selected, U.
    ventana->enlace().auto_conectar();
    EXPECT_EQ(tab->combo_pais->currentText(), "URUGUAY");
    EXPECT_EQ(ventana->cliente().room(), "U");
    // The second connection has to start from a broken link, or staying in the old room would look
    // like a choice.
    ventana->cliente().desconectar();

    tab->combo_pais->setCurrentText(QStringLiteral("ARGENTINA"));
    tab->pais_changed();
    ventana->enlace().auto_conectar();
    // B is listed under Argentina, so this time the configured room is used and the country still
    // does not move.
    EXPECT_EQ(tab->combo_pais->currentText(), "ARGENTINA");
    EXPECT_EQ(ventana->cliente().room(), "B");
}

TEST_F(VentanaTest, UpdateOnlyAnnouncedWhereTheInstallationCannotReplaceItself) {
    abrir();
    Manifiesto m;
    m.version = QStringLiteral("0.14");
    // Sixty-four hex digits, the length of a SHA-256, so the package passes for well formed.
    // Nothing is downloaded: with no AppImage in `entorno` the notice is plain information and not
    // a question.
    m.linux_ = Paquete{web().url(QStringLiteral("/p")), QString(64, QLatin1Char('a'))};
    ventana->ev_version(ev::version{m});
    ASSERT_TRUE(esperar([&] { return !cuadros.empty(); }));
    ASSERT_EQ(cuadros.size(), 1u);
    EXPECT_EQ(cuadros[0].tipo, "info");
    EXPECT_EQ(cuadros[0].titulo, "Info");
    EXPECT_EQ(cuadros[0].texto, lang::formato(lang::english.VERSION_NEW, QStringLiteral("0.14")));
    // No manifest, as when the check fails or there is nothing new: no second box.
    ventana->ev_version(ev::version{std::nullopt});
    QTest::qWait(50);
    EXPECT_EQ(cuadros.size(), 1u);
}

TEST_F(VentanaTest, StartUpNoticesComeOneAfterAnother) {
    // The setting holds an index, a colon and the device's name. The name itself contains colons,
    // so only the part up to the first one may be cut off for the message.
    cfg->set(&Ajustes::out_index, QStringLiteral("3:USB Audio CODEC: Audio (hw:1,0)"));
    abrir();
    // The operator reads the update notice while the sound device fails on a worker.
    mientras_abierto = [this](const prueba::Cuadro& c) {
        if (c.tipo != QLatin1String("info")) return;
        std::thread([avisar = ventana->emisor()] {
            avisar(ev::error{QStringLiteral("Audio: Device unavailable")});
        }).join();
        QTest::qWait(300);
    };
    Manifiesto m;
    m.version = QStringLiteral("0.14");
    ventana->ev_version(ev::version{m});
    ASSERT_TRUE(esperar([&] { return cuadros.size() == 2; }));
    EXPECT_EQ(max_abiertos, 1);
    EXPECT_EQ(cuadros[0].tipo, "info");
    EXPECT_EQ(cuadros[1].tipo, "error");
    // The device by its name, the default one for the input, and what to do, in English.
    EXPECT_EQ(cuadros[1].texto,
              lang::formato(lang::english.AUDIO_NO_ABRE, QStringLiteral("Device unavailable"),
                            QStringLiteral("USB Audio CODEC: Audio (hw:1,0)"),
                            lang::english.AUDIO_PREDETERMINADO, lang::english.TAB_SETTING));
    // Failures of anything but a sound device are shown as they come.
    ventana->ev_error(ev::error{QStringLiteral("boom")});
    ASSERT_TRUE(esperar([&] { return cuadros.size() == 3; }));
    EXPECT_EQ(cuadros[2].texto, "boom");
}

TEST_F(VentanaTest, AutomaticConnectionDoesNotWaitBehindANotice) {
    cfg->set(&Ajustes::auto_, true);
    cfg->set(&Ajustes::auto_room, QStringLiteral("B"));
    cfg->set(&Ajustes::txctrl, QStringLiteral("Serial RTS"));
    // A port that does not exist, so the start raises its error box while the automatic connection
    // is still to come.
    cfg->set(&Ajustes::tx_port, QStringLiteral("/dev/ttyDRAVIKNOEXISTE"));
    con_master();
    bool conecto_con_el_cuadro_abierto = false;
    // The operator leaves the port's box open for a while.
    mientras_abierto = [&](const prueba::Cuadro&) {
        // esperar() runs the event loop inside the open box. The first half of the condition is
        // for a box that appears before abrir() has stored the window.
        conecto_con_el_cuadro_abierto =
            esperar([&] { return ventana && ventana->cliente().conectado(); }, 15s);
    };
    abrir();
    ASSERT_TRUE(esperar([&] { return !cuadros.empty(); }));
    EXPECT_TRUE(conecto_con_el_cuadro_abierto);
    EXPECT_EQ(cuadros[0].texto, lang::formato(lang::english.ERROR_SETEO_PORT,
                                              QStringLiteral("/dev/ttyDRAVIKNOEXISTE")));
    EXPECT_EQ(ventana->cliente().room(), "B");
}

// An AppImage in a writable folder of the test's own: the Linux self-update path.
class Actualizable : public VentanaTest {
protected:
    // The platform and both variables are given in `entorno`, not read from the process, so the
    // update works on a small file in the temporary folder and never on the running program.
    void SetUp() override {
        VentanaTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("appdir")));
        imagen = dir.filePath(QStringLiteral("Dravik.AppImage"));
        escribir(imagen, "old");
        const QString exe = dir.filePath(QStringLiteral("appdir/dravik_qt"));
        escribir(exe, "exe");
        entorno.instalacion.sistema = updater::Sistema::linux_;
        entorno.instalacion.ejecutable = exe;
        entorno.instalacion.entorno.insert(QStringLiteral("APPIMAGE"), imagen);
        entorno.instalacion.entorno.insert(QStringLiteral("APPDIR"),
                                           dir.filePath(QStringLiteral("appdir")));
    }
    // The ASSERT macros return from the function they stand in, so a helper that uses them has to
    // return void. A failure here is recorded but does not by itself end the caller.
    static void escribir(const QString& ruta, const QByteArray& datos) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }
    // A missing file reads as empty, which differs from any content the tests expect, so it makes
    // a comparison fail instead of passing unnoticed.
    static QByteArray leer(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Publishes the package and describes it. The digest comes apart from the bytes so that a test
    // can announce one that does not match.
    Manifiesto manifiesto(const QByteArray& paquete, const QString& sha) {
        web().ruta(QStringLiteral("/Dravik.AppImage"), prueba::Respuesta::json(paquete));
        Manifiesto m;
        m.version = QStringLiteral("0.14");
        m.notas = QStringLiteral("Better audio");
        m.linux_ = Paquete{web().url(QStringLiteral("/Dravik.AppImage")), sha};
        return m;
    }
    static QString sha(const QByteArray& datos) {
        // toHex() gives lower-case digits, the only form the verification takes.
        return QString::fromLatin1(
            QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
    }
    QString imagen;
};

TEST_F(Actualizable, AnsweringNoChangesNothing) {
    abrir();
    ventana->ev_version(ev::version{manifiesto("new", sha("new"))});
    ASSERT_TRUE(esperar([&] { return !cuadros.empty(); }));
    ASSERT_EQ(cuadros.size(), 1u);
    EXPECT_EQ(cuadros[0].tipo, "pregunta");
    EXPECT_EQ(cuadros[0].titulo, lang::english.TITULO_APP);
    // The notes of the version follow the question after a blank line.
    EXPECT_EQ(cuadros[0].texto,
              lang::formato(lang::english.VERSION_ACTUALIZAR, QStringLiteral("0.14")) +
                  QStringLiteral("\n\nBetter audio"));
    EXPECT_EQ(ventana->actualizacion().progreso(), nullptr);
    QTest::qWait(100);
    EXPECT_EQ(web().contar(QStringLiteral("/Dravik.AppImage")), 0);
    EXPECT_EQ(leer(imagen), "old");
}

TEST_F(Actualizable, VerifiedDownloadClosesTheWindowAndHandsOver) {
    responder_si = true;
    abrir();
    const QByteArray nuevo(300 * 1024, 'n');
    ventana->ev_version(ev::version{manifiesto(nuevo, sha(nuevo))});
    // The dialog exists only while the download lasts, so it is looked for while the package is
    // still on its way.
    ASSERT_TRUE(esperar([&] { return ventana->actualizacion().progreso() != nullptr; }));
    QProgressDialog* progreso = ventana->actualizacion().progreso();
    ASSERT_NE(progreso, nullptr);
    EXPECT_EQ(progreso->windowModality(), Qt::WindowModal);
    EXPECT_EQ(progreso->labelText(),
              lang::formato(lang::english.VERSION_DESCARGANDO, QStringLiteral("0.14")));
    EXPECT_EQ(progreso->maximum(), 100);
    ASSERT_TRUE(esperar([&] { return !ventana->isVisible(); }));
    EXPECT_EQ(leer(imagen), nuevo);
    // The old image was written as a plain file without the execute permission, so the new one has
    // it only because the update sets it.
    EXPECT_TRUE(QFileInfo(imagen).isExecutable());
    EXPECT_EQ(cuadros.size(), 1u);  // only the question
    ASSERT_TRUE(updater::pendiente().has_value());
}

TEST_F(Actualizable, FailedDownloadSaysSoAndLeavesNothing) {
    responder_si = true;
    abrir();
    // Upper-case digits never verify.
    ventana->ev_version(ev::version{manifiesto("new", sha("new").toUpper())});
    // The question first, then the error. The download itself succeeds, and it is the digest that
    // turns it down.
    ASSERT_TRUE(esperar([&] { return cuadros.size() == 2; }));
    EXPECT_EQ(cuadros[1].tipo, "error");
    EXPECT_EQ(cuadros[1].titulo, "Error");
    EXPECT_EQ(cuadros[1].texto, lang::english.VERSION_ERROR);
    EXPECT_EQ(ventana->actualizacion().progreso(), nullptr);
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(leer(imagen), "old");
    EXPECT_FALSE(QFile::exists(imagen + QStringLiteral(".nuevo")));
}

TEST_F(Actualizable, CancelledDownloadSaysNothingAndLeavesNothing) {
    responder_si = true;
    abrir();
    prueba::Respuesta lenta;
    // 4 MiB in blocks of 16 KiB are 256 blocks, and 50 ms between them make the download last
    // about 12.8 seconds: time enough to cancel in the middle.
    lenta.generado = 4 * 1024 * 1024;
    lenta.bloque = 16 * 1024;
    lenta.pausa = 50ms;
    web().ruta(QStringLiteral("/Dravik.AppImage"), lenta);
    Manifiesto m;
    m.version = QStringLiteral("0.14");
    m.linux_ =
        Paquete{web().url(QStringLiteral("/Dravik.AppImage")), QString(64, QLatin1Char('0'))};
    ventana->ev_version(ev::version{m});
    ASSERT_TRUE(esperar([&] { return ventana->actualizacion().progreso() != nullptr; }));
    QProgressDialog* progreso = ventana->actualizacion().progreso();
    ASSERT_NE(progreso, nullptr);
    // Some progress first, so that the cancel interrupts a transfer that is really running.
    ASSERT_TRUE(esperar([&] { return progreso->value() > 0; }));
    QPushButton* cancelar = progreso->findChild<QPushButton*>();
    ASSERT_NE(cancelar, nullptr);
    EXPECT_EQ(cancelar->text(), lang::english.MY_BTN_CANCEL);
    cancelar->click();
    // The worker has to notice the cancel before the dialog goes, hence the long limit. From here
    // on `progreso` points to a dialog that is no longer in use.
    ASSERT_TRUE(esperar([&] { return ventana->actualizacion().progreso() == nullptr; }, 60s));
    QTest::qWait(100);
    // Cancelling was the operator's own choice, so it raises no error box.
    EXPECT_EQ(cuadros.size(), 1u);  // only the question
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(leer(imagen), "old");
    EXPECT_FALSE(QFile::exists(imagen + QStringLiteral(".nuevo")));
}

// /dev/full fails every write as a full disk does: the operator reads that, in the
// interface language, under the update's own error.
TEST_F(Actualizable, AFullDiskDuringTheDownloadIsToldAsSuch) {
    responder_si = true;
    const int consultas = web().contar(QStringLiteral("/version.json"));
    abrir();
    // The start's check removes leftovers, a ".nuevo" file among them.
    ASSERT_TRUE(esperar([&] { return web().contar(QStringLiteral("/version.json")) > consultas; }));
    QTest::qWait(100);
    // Made only after the start's check has cleaned up, which would have removed it. The download
    // writes to this name, follows the link and fails with no space left.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), imagen + QStringLiteral(".nuevo")));
    const QByteArray nuevo(200 * 1024, 'n');
    ventana->ev_version(ev::version{manifiesto(nuevo, sha(nuevo))});
    ASSERT_TRUE(esperar([&] { return cuadros.size() == 2; }));
    EXPECT_EQ(cuadros[1].texto,
              lang::english.VERSION_ERROR + QStringLiteral("\n\n") + lang::english.DISCO_LLENO);
    EXPECT_EQ(leer(imagen), "old");
    // exists() follows links, and /dev/full is always there, so false means that the link itself
    // was removed.
    EXPECT_FALSE(QFileInfo::exists(imagen + QStringLiteral(".nuevo")));
}

// A master whose activity document is a web page: the monitor stays as it was and the
// operator is told once, not at every poll.
TEST_F(VentanaTest, AnUnreadableDirectoryIsToldOnce) {
    web().ruta(QStringLiteral("/api/active.json"), prueba::Respuesta::html());
    abrir();
    // The start's own notice (the registry downloaded) comes first.
    ASSERT_TRUE(esperar([&] {
        return Toast::actual() && Toast::actual()->text() == lang::english.POPUP_UPDATE_FILE_IDS;
    }));
    ventana->pestanas()->setCurrentWidget(ventana->monitor_tab());
    const QString texto = lang::formato(
        lang::english.DIRECTORIO_ILEGIBLE,
        servicios::direccion_documento(DocumentoDirectorio::activos, cfg->get(&Ajustes::master)));
    ASSERT_TRUE(esperar([&] { return Toast::actual() && Toast::actual()->text() == texto; }));
    // Becomes null if the toast is destroyed, so the checks below can tell the same notice still
    // showing from a new one with the same text.
    QPointer<Toast> primero = Toast::actual();
    const int pedidos = web().contar(QStringLiteral("/api/active.json"));
    // Two more polls get the same unreadable page, and neither may renew the notice.
    ASSERT_TRUE(esperar(
        [&] { return web().contar(QStringLiteral("/api/active.json")) >= pedidos + 2; }, 5s));
    QTest::qWait(100);
    EXPECT_EQ(Toast::actual(), primero.data());
    EXPECT_FALSE(primero.isNull());
    EXPECT_EQ(ventana->monitor_tab()->tabla->topLevelItemCount(), 0);
    web().ruta(QStringLiteral("/api/active.json"), prueba::Respuesta::json("[]"));
}

TEST_F(VentanaTest, NetworkAndOperatorTextIsNeverMarkup) {
    abrir();
    ventana->ev_aprs_msg(ev::aprs_msg{QStringLiteral("LU1X"), QStringLiteral("LU1ABC"),
                                      QStringLiteral("<h1>BIG</h1>")});
    ASSERT_NE(Toast::actual(), nullptr);
    EXPECT_EQ(Toast::actual()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Toast::actual()->text().endsWith(QLatin1String("<h1>BIG</h1>")));

    RegistroDmr r;
    r.id = QStringLiteral("7220001");
    r.firstname = QStringLiteral("<b>Ana</b> Perez");
    r.street = QStringLiteral("<i>Calle</i>");
    // The card shows the answer for the callsign last asked for, so the request goes before the
    // event that brings the record.
    ventana->estaciones().pedir(QStringLiteral("LU4MKP"));
    ventana->ev_estacion(ev::estacion{QStringLiteral("LU4MKP"), QString(), QString(), r});
    MainTab* tab = ventana->main_tab();
    // Plain text is required of each label: with automatic detection Qt would take a name such as
    // this one for rich text and hide its tags.
    for (QLabel* l : {static_cast<QLabel*>(tab->call), tab->dmrid, tab->nombre, tab->calle})
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
    EXPECT_EQ(tab->nombre->text(), "<b>Ana</b> Perez");

    QString mostrado;
    al_dialogo = [&](QDialog& d) {
        auto& info = dynamic_cast<InfoDialog&>(d);
        // Overwritten by each dialog, so what is compared at the end is the text of the second
        // one, the QRZ reply.
        mostrado = info.mensaje()->toPlainText();
        return true;
    };
    ventana->ev_respuesta_eqsl(ev::respuesta_eqsl{QStringLiteral("<b>Error</b>: bad password")});
    ventana->ev_respuesta_qrz(ev::respuesta_qrz{QStringLiteral("RESULT=FAIL&REASON=<x>")});
    EXPECT_EQ(dialogos, (std::vector<QString>{lang::english.REPLY_EQSL, lang::english.REPLY_QRZ}));
    EXPECT_EQ(mostrado, "RESULT=FAIL&REASON=<x>");
}

TEST_F(VentanaTest, QuickAddTakesTheFullNameAndSkipsOwnAndEmptyCalls) {
    abrir();
    RegistroDmr r;
    r.firstname = QStringLiteral("Ana Perez");
    r.name = QStringLiteral("Ana");
    // No dialog is open yet: the record that comes with this event is kept, and the quick add
    // takes the name from it later.
    ventana->ev_estacion(ev::estacion{QStringLiteral("LU4MKP"), QString(), QString(), r});
    std::vector<std::pair<QString, QString>> abiertos;
    al_dialogo = [&](QDialog& d) {
        const auto campos = d.findChildren<QLineEdit*>();
        QString call, nombre;
        // The fields are recognised by what they hold, so a dialog opened for some other callsign
        // would give an empty `call` and fail the comparison.
        for (QLineEdit* c : campos) {
            if (c->text() == QLatin1String("LU4MKP") || c->text() == QLatin1String("LU7NEW"))
                call = c->text();
            if (c->text().startsWith(QLatin1String("Ana"))) nombre = c->text();
        }
        abiertos.push_back({call, nombre});
        return false;
    };
    // Neither an empty callsign nor the operator's own opens the dialog.
    ventana->agregar_al_libro(QString());
    ventana->agregar_al_libro(QStringLiteral("LU1ABC"));
    EXPECT_TRUE(abiertos.empty());
    ventana->agregar_al_libro(QStringLiteral("LU4MKP"));
    ventana->agregar_al_libro(QStringLiteral("LU7NEW"));
    ASSERT_EQ(abiertos.size(), 2u);
    // The full "Ana Perez" from `firstname`, not the short "Ana" in `name`. LU7NEW has no record,
    // so its dialog opens with the name left empty.
    EXPECT_EQ(abiertos[0], (std::pair<QString, QString>{"LU4MKP", "Ana Perez"}));
    EXPECT_EQ(abiertos[1], (std::pair<QString, QString>{"LU7NEW", ""}));
}

TEST_F(VentanaTest, ClosingSavesTheMonitorWidthsOnlyWhenChanged) {
    abrir();
    ventana->monitor_tab()->tabla->setColumnWidth(1, 321);
    ventana->close();
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    {
        Config leido(ini, credenciales_en_memoria());
        const auto anchos = leido.get(&Ajustes::columnas);
        // Saving covers every table, not only the one that changed: the others are written with
        // the widths they opened with.
        for (const char* tabla : {"escuchados", "online", "monitor", "registro", "orvane"})
            EXPECT_TRUE(anchos.contains(QLatin1String(tabla))) << tabla;
        EXPECT_EQ(anchos.value(QStringLiteral("monitor")).value(1), 321);
        EXPECT_FALSE(leido.get(&Ajustes::ventana).isEmpty());
    }
    // Shown and closed again with nothing changed: not written.
    ventana->show();
    // A save would put a new file in place by a rename, and so a new inode. An equal number after
    // the second close shows that nothing was written, even where the contents would have been the
    // same.
    const ino_t antes = nodo(ini);
    ASSERT_NE(antes, 0u);
    ventana->close();
    EXPECT_EQ(nodo(ini), antes);
    ventana.reset();

    // A new window takes the widths back.
    cfg = std::make_shared<Config>(ini, credenciales_en_memoria());
    abrir();
    EXPECT_EQ(ventana->monitor_tab()->tabla->columnWidth(1), 321);
}

TEST_F(VentanaTest, RefusalNamesTheReasonAndCloses) {
    abrir();
    ventana->ev_baneado(ev::baneado{7});
    // No waiting here: the box is shown and answered inside the call, and the window is already
    // closed when it returns.
    ASSERT_EQ(cuadros.size(), 1u);
    // Code 7 has no text of its own, so the reason falls back to the one for unknown codes.
    EXPECT_EQ(cuadros[0].texto, lang::english.BANEADO_TXT + QLatin1Char('\n') +
                                    lang::english.REFU_TEXT + lang::english.REFU_STR_UNKNOW);
    EXPECT_FALSE(ventana->isVisible());
}

TEST_F(VentanaTest, AWatchedStationOnlineAtConnectionRaisesTheLog) {
    // Here the list comes from the server through the window's own polling, not from a call to
    // ev_online(). It is set before connecting so that the first answer already carries the
    // watched station.
    web().ruta(QStringLiteral("/api/whois.json"),
               prueba::Respuesta::json(prueba::json_whois({QStringLiteral("LU2AAA")})));
    cfg->set(&Ajustes::alarmas, QStringList{"LU2AAA"});
    con_master();
    abrir();
    conectar();
    ASSERT_TRUE(esperar([&] { return sonidos == 1; }));
    InfoDialog* log = ventana->avisos().aviso_alarma();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(log));
    EXPECT_TRUE(log->mensaje()->toPlainText().contains(QLatin1String("LU2AAA\ton")));
}
