/*
 * Tests the room scan and the Control key toggle on their own, without a MainWindow. The scan gets
 * its clock, connection state, room list and room changes from plain fields of its fixture, and
 * the tests call scan_tick() themselves instead of waiting for the timer. The key tests send
 * events to the native window of a line edit; a filter on the application passes them to TeclaPtt
 * and counts the toggles it reports.
 */
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "lang/textos.h"
#include "ui/tecla_ptt.h"
#include "ui/ventana/escaneo.h"
#include "ui_window/ventana_prueba.h"

namespace {

// The scan over a clock and a client of the test's own.
class EscaneoTest : public ::testing::Test {
protected:
    // The services read the fields at each call, so a test changes the scan's surroundings by
    // assigning to them between ticks.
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
    // Far more than five seconds after ultima_voz = 0, so the hold after received voice does not
    // stop the first steps.
    double ahora = 1e6;
    QStringList lista{"A", "B", "C"};
    QStringList mostradas, visitadas;
    bool boton = false;
    // Declared last and so destroyed first, while the fields its services refer to still exist.
    std::unique_ptr<Escaneo> scan;
};

TEST_F(EscaneoTest, StepsOneRoomPerTickAndGoesOnAfterAStop) {
    scan->btn_scan();
    EXPECT_TRUE(scan->activo());
    EXPECT_TRUE(boton);
    EXPECT_EQ(scan->scan_timer()->interval(), 1000);
    for (int i = 0; i < 3; ++i) scan->scan_tick();
    // The button visits the first room at once and the three ticks add B, C and A. The position
    // keeps counting past the end of the list and is reduced to its length at each step.
    EXPECT_EQ(visitadas, (QStringList{"A", "B", "C", "A"}));
    EXPECT_EQ(mostradas, visitadas);

    visitadas.clear();
    scan->btn_scan();  // stop after A
    EXPECT_FALSE(scan->activo());
    EXPECT_FALSE(boton);
    scan->btn_scan();
    // Stopping keeps the position: it is 4 now, and 4 mod 3 = 1 gives B.
    EXPECT_EQ(visitadas, (QStringList{"B"}));
    // A shorter list takes effect at the next step.
    lista = {"X", "Y"};
    scan->scan_tick();
    // 5 mod 2 = 1, the second room of the new list.
    EXPECT_EQ(visitadas.last(), "Y");  // position 5 of a two-room list
}

TEST_F(EscaneoTest, ReceivedVoiceHoldsForFiveSeconds) {
    scan->btn_scan();
    ASSERT_EQ(visitadas, (QStringList{"A"}));
    scan->scan_tick();  // B
    ultima_voz = ahora;
    const struct {
        double despues_ms;
        // Visits expected in total: A and B came before the voice. At 4999 ms the scan still
        // holds; at exactly 5000 ms it moves on to C.
        int visitadas;
    } casos[] = {{0, 2}, {1000, 2}, {4999, 2}, {5000, 3}};
    const double voz = ahora;
    for (const auto& c : casos) {
        ahora = voz + c.despues_ms;
        // Trims back to A and B, so each case counts from two whatever the case before it did.
        visitadas = visitadas.mid(0, 2);
        scan->scan_tick();
        EXPECT_EQ(visitadas.size(), c.visitadas) << c.despues_ms << " ms after the voice";
    }
    EXPECT_EQ(visitadas.last(), "C");
}

TEST_F(EscaneoTest, DoesNothingWhileDisconnectedOrWithAnEmptyList) {
    conectado = false;
    scan->btn_scan();
    EXPECT_FALSE(scan->activo());
    EXPECT_FALSE(boton);
    // Connected again, so that the empty list is the only reason left to refuse the start.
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
    void SetUp() override {
        campo.show();
        campo.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&campo));
        // The native window exists only once the widget has been shown, so this has to follow
        // show().
        ventana = campo.windowHandle();
        filtro = std::make_unique<Filtro>(*this);
        qApp->installEventFilter(filtro.get());
    }
    void TearDown() override { qApp->removeEventFilter(filtro.get()); }

    struct Filtro : QObject {
        explicit Filtro(TeclaPttTest& t) : t(t) {}
        bool eventFilter(QObject* obj, QEvent* e) override {
            if (t.tecla.procesar(obj, e)) ++t.toggles;
            // Never consumes the event: the line edit must still receive it, as the Ctrl+A check
            // below requires.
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
    // The toggle comes on the release, since only then is it known that no other key or click was
    // part of the stroke.
    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1);

    campo.setText(QStringLiteral("texto"));
    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(ventana, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1) << "Ctrl+A keyed the transmitter";
    // The shortcut itself still worked: the whole text is selected.
    EXPECT_EQ(campo.selectedText(), "texto");

    // A release without its press (the press went to another program) does nothing.
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1);

    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::mousePress(ventana, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    QTest::mouseRelease(ventana, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 1) << "Ctrl+click keyed the transmitter";

    // A plain stroke after the spoiled ones counts again, so none of them left the key state
    // stuck.
    QTest::keyPress(ventana, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyRelease(ventana, Qt::Key_Control);
    EXPECT_EQ(toggles, 2);
}

}  // namespace
