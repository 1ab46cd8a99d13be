/*
 * Runs four pieces of the window on their own, without a MainWindow. The scan gets its clock, its
 * link state and its room list from closures on the fixture's fields, so a test changes a field
 * and the next step reads it. The transmit key is fed real key and mouse events through a shown
 * line edit and an application-wide filter that counts the toggles. The start-up memory object is
 * polled with counters, and the column widths go out to a settings file and back through a fresh
 * Config.
 */
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "core/config.h"
#include "core/credenciales.h"
#include "lang/textos.h"
#include "ui/tabs/anchos.h"
#include "ui/tecla_ptt.h"
#include "ui/ventana/escaneo.h"
#include "ui/ventana/memoria_arranque.h"
#include "ui/ventana/ventana_prueba.h"

namespace {

// The scan over a clock and a client of the test's own.
class EscaneoTest : public ::testing::Test {
protected:
    // Each closure reads the fixture at the moment it is called, so a test can change the link,
    // the clock or the list between two steps. The room shown and the room entered are recorded
    // apart, to check that they go together.
    EscaneoTest() {
        Escaneo::Servicios s;
        s.conectado = [this] { return conectado; };
        s.ultima_voz = [this] { return ultima_voz; };
        s.ahora_ms = [this] { return ahora; };
        s.scan_rooms = [this] { return lista; };
        s.guardar_scan = [](const QStringList&) { return true; };
        s.nombres_salas = [] { return QStringList(); };
        s.seleccionar_sala = [this](const QString& sala) { mostradas << sala; };
        s.cambiar_sala = [this](const QString& sala) { visitadas << sala; };
        s.mostrar_scan = [this](bool a) { boton = a; };
        s.ejecutar = [](ListaDialog&) { return false; };
        scan = std::make_unique<Escaneo>(lang::english, std::move(s));
    }

    bool conectado = true;
    double ultima_voz = 0;
    // Far from the zero of `ultima_voz`: the last voice then lies 1,000,000 ms back, well past the
    // five-second hold, and a scan just started is free to step.
    double ahora = 1e6;
    QStringList lista{"A", "B", "C"};
    QStringList mostradas, visitadas;
    bool boton = false;
    // Declared last, so it is destroyed first, while the fields its closures read still exist.
    std::unique_ptr<Escaneo> scan;
};

// The start itself enters the first room, so one press and three ticks give four visits, the last
// one back round to A.
TEST_F(EscaneoTest, StepsOneRoomPerTickAndGoesOnAfterAStop) {
    scan->btn_scan();
    EXPECT_TRUE(scan->activo());
    EXPECT_TRUE(boton);
    EXPECT_EQ(scan->scan_timer()->interval(), 1000);
    for (int i = 0; i < 3; ++i) scan->scan_tick();
    EXPECT_EQ(visitadas, (QStringList{"A", "B", "C", "A"}));
    EXPECT_EQ(mostradas, visitadas);

    visitadas.clear();
    scan->btn_scan();  // stop after A
    EXPECT_FALSE(scan->activo());
    EXPECT_FALSE(boton);
    scan->btn_scan();
    // The position outlives the stop: four rooms were visited, so the next is position 4 of a
    // three-room list, 4 % 3 = 1, which is B.
    EXPECT_EQ(visitadas, (QStringList{"B"}));
    // A shorter list takes effect at the next step.
    lista = {"X", "Y"};
    scan->scan_tick();
    EXPECT_EQ(visitadas.last(), "Y");  // position 5 of a two-room list
}

TEST_F(EscaneoTest, ReceivedVoiceHoldsForFiveSeconds) {
    scan->btn_scan();
    ASSERT_EQ(visitadas, (QStringList{"A"}));
    scan->scan_tick();  // B
    ultima_voz = ahora;
    // `visitadas` is the number of rooms visited after the tick. The limit belongs to the stepping
    // side: 4999 ms still holds in B, 5000 ms moves on.
    const struct {
        double despues_ms;
        int visitadas;
    } casos[] = {{0, 2}, {1000, 2}, {4999, 2}, {5000, 3}};
    const double voz = ahora;
    for (const auto& c : casos) {
        ahora = voz + c.despues_ms;
        // Back to A and B before each case, so that every expected size counts from two. The scan
        // keeps its own position, which is why the step that comes at last goes to C.
        visitadas = visitadas.mid(0, 2);
        scan->scan_tick();
        EXPECT_EQ(visitadas.size(), c.visitadas) << c.despues_ms << " ms after the voice";
    }
    EXPECT_EQ(visitadas.last(), "C");
}

// The two conditions act differently by moment: at the start they refuse the scan, while it runs
// they only make a tick pass without a visit. The single A comes from the one start that
// succeeded.
TEST_F(EscaneoTest, DoesNothingWhileDisconnectedOrWithAnEmptyList) {
    conectado = false;
    scan->btn_scan();
    EXPECT_FALSE(scan->activo());
    EXPECT_FALSE(boton);
    conectado = true;
    lista.clear();
    scan->btn_scan();
    EXPECT_FALSE(scan->activo());
    lista = {"A"};
    scan->btn_scan();
    ASSERT_TRUE(scan->activo());
    // Running but disconnected, or with its list emptied: it stays on and does nothing.
    conectado = false;
    scan->scan_tick();
    conectado = true;
    lista.clear();
    scan->scan_tick();
    EXPECT_TRUE(scan->activo());
    EXPECT_EQ(visitadas, (QStringList{"A"}));
}

// Key events through a real window, as the platform delivers them.
class TeclaPttTest : public ::testing::Test {
protected:
    // The native window exists only once the field is shown. A filter on the application sees a
    // key at the QWindow and again at the widget it is passed to, so a count of one per press also
    // shows that nothing is counted twice.
    void SetUp() override {
        campo.show();
        campo.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&campo));
        ventana = campo.windowHandle();
        filtro = std::make_unique<Filtro>(*this);
        qApp->installEventFilter(filtro.get());
    }
    // Taken off while the fixture is still whole, so no event raised during its destruction
    // reaches `tecla`.
    void TearDown() override { qApp->removeEventFilter(filtro.get()); }

    struct Filtro : QObject {
        explicit Filtro(TeclaPttTest& t) : t(t) {}
        bool eventFilter(QObject* obj, QEvent* e) override {
            if (t.tecla.procesar(obj, e)) ++t.toggles;
            // Never consumes the event: Ctrl+A must still reach the field and select its text.
            return false;
        }
        TeclaPttTest& t;
    };

    QLineEdit campo;
    QWindow* ventana = nullptr;
    TeclaPtt tecla;
    std::unique_ptr<Filtro> filtro;
    int toggles = 0;
};

TEST_F(TeclaPttTest, OnlyALoneControlToggles) {
    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1);

    campo.setText(QStringLiteral("texto"));
    // Another key between the press and the release of Control turns it into a shortcut, and its
    // release no longer toggles.
    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(ventana, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1) << "Ctrl+A keyed the transmitter";
    EXPECT_EQ(campo.selectedText(), "texto");

    // A release without its press (the press went to another program) does nothing.
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1);

    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::mousePress(ventana, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    QTest::mouseRelease(ventana, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1) << "Ctrl+click keyed the transmitter";

    // The cancelled presses above leave nothing behind: the next lone Control counts, from 1 to 2.
    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 2);
}

}  // namespace

// Column widths by the table's name, for trees and tables alike, in the settings file as
// the program has always written it.
// The start's memory goes back only once its jobs have ended, and only once.
TEST(MemoriaArranque, WaitsForTheJobsThenHandsBackOnce) {
    int activos = 1, miradas = 0, devueltas = 0;
    QObject dueno;
    // The QPointer tells when the object deletes itself. Its parent `dueno` lives to the end of
    // the test, so the null seen below cannot come from the parent's destruction.
    QPointer<MemoriaArranque> m = new MemoriaArranque({[&] {
                                                           ++miradas;
                                                           return activos;
                                                       },
                                                       [&] { ++devueltas; }},
                                                      &dueno);
    // Three looks with one job still running, and nothing handed back at any of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return miradas >= 3; }, 10000));
    EXPECT_EQ(devueltas, 0);
    activos = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.isNull(); }, 10000));
    EXPECT_EQ(devueltas, 1);
    const int vistas = miradas;
    // Two whole intervals without another look: the polling ended together with the object.
    QTest::qWait(2 * MemoriaArranque::INTERVALO);
    EXPECT_EQ(miradas, vistas);
}

TEST(Anchos, SavedUnderTheTableNameAndReadBackForTreesAndTables) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    {
        // The block closes the file, so its bytes are on disk before Config reads them.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[DEFAULTS]\nmyCall = LU1ABC\n\n[UI]\nregistro = 90,200,110,70\nescuchados = 50,60\n"
            "ventana = abc\n");
    }
    auto cfg = std::make_unique<Config>(ini, credenciales_en_memoria());

    QTableView registro;
    registro.setObjectName(QStringLiteral("registro"));
    QStandardItemModel modelo(0, 5);
    registro.setModel(&modelo);
    QTreeWidget escuchados;
    escuchados.setObjectName(QStringLiteral("escuchados"));
    escuchados.setColumnCount(4);
    QTreeWidget online;  // nothing saved for it: its own widths
    online.setObjectName(QStringLiteral("online"));
    online.setColumnCount(3);

    // The widths given here are defaults, and a saved entry wins column by column: `registro`
    // opens at 90, not 115, while `escuchados` has two saved widths and takes its third, 150, from
    // here.
    poner_anchos(&registro, *cfg, {115, 180, 110, 70, 70});
    poner_anchos(&escuchados, *cfg, {100, 110, 150});
    poner_anchos(&online, *cfg, {110, 130});
    EXPECT_EQ(registro.columnWidth(0), 90);
    EXPECT_EQ(registro.columnWidth(1), 200);
    EXPECT_EQ(registro.columnWidth(3), 70);
    EXPECT_EQ(escuchados.columnWidth(1), 60);
    EXPECT_EQ(escuchados.columnWidth(2), 150);  // beyond the saved entry
    EXPECT_EQ(online.columnWidth(1), 130);

    // As they are: nothing to write (the file stays the one written above).
    const QByteArray antes = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // True although nothing was written: having nothing to save counts as success.
    EXPECT_TRUE(guardar_anchos(*cfg, {&registro}, QStringLiteral("abc")));
    QFile leido(ini);
    ASSERT_TRUE(leido.open(QIODevice::ReadOnly));
    EXPECT_EQ(leido.readAll(), antes);
    leido.close();

    // Changed: every column but the last, under each name, with a missing table skipped.
    registro.setColumnWidth(3, 44);
    EXPECT_TRUE(guardar_anchos(*cfg, {&registro, &online, nullptr}, QStringLiteral("abc")));
    // A fresh Config takes the values from the file, not from the memory of the one that saved
    // them. `online` had no entry and now has its defaults; `escuchados` was not passed and keeps
    // its old one.
    cfg = std::make_unique<Config>(ini, credenciales_en_memoria());
    const auto columnas = cfg->get(&Ajustes::columnas);
    EXPECT_EQ(columnas.value(QStringLiteral("registro")), (QList<int>{90, 200, 110, 44}));
    EXPECT_EQ(columnas.value(QStringLiteral("online")), (QList<int>{110, 130}));
    EXPECT_EQ(columnas.value(QStringLiteral("escuchados")), (QList<int>{50, 60}));
    EXPECT_EQ(cfg->get(&Ajustes::ventana), QStringLiteral("abc"));
}
