/*
 * Checks what a screen reader gets from the widgets, mostly by asking Qt's accessibility interface
 * for names and values as a reader would. The tests build small widgets, apply the helpers of the
 * accesibilidad namespace and read the result back. They cover names taken from captions and
 * groups, the console's names, the level in decibels, the on and off descriptions, and the
 * keyboard on list rows.
 */
#include <QAccessible>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "aplicacion.h"
#include "core/events.h"
#include "lang/textos.h"
#include "ui/accesibilidad.h"
#include "ui/lcd.h"
#include "ui/vumetro.h"

namespace {

QString nombre(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

// Captions become their fields' labels; two fields with one caption are told apart by
// their groups, and so are two buttons with one text.
TEST(Accesibilidad, CaptionsNameTheirFieldsAndGroupsTellTwinsApart) {
    QWidget pagina;
    auto* fila = new QHBoxLayout(&pagina);
    // This title ends in a colon and the other does not, yet the results have the same form: "eQSL
    // account: User" has one colon, and "Add, eQSL account" has none.
    auto* eqsl = new QGroupBox(QStringLiteral("eQSL account:"));
    auto* qrz = new QGroupBox(QStringLiteral("QRZ account"));
    auto* u1 = new QLineEdit;
    auto* u2 = new QLineEdit;
    auto* f1 = new QFormLayout(eqsl);
    f1->addRow(new QLabel(QStringLiteral("User")), u1);
    auto* b1 = new QPushButton(QStringLiteral("Add"));
    f1->addRow(b1);
    auto* f2 = new QFormLayout(qrz);
    f2->addRow(new QLabel(QStringLiteral("User")), u2);
    auto* b2 = new QPushButton(QStringLiteral("Add"));
    f2->addRow(b2);
    // No group box holds this field, and its caption is just the label before it in a plain
    // horizontal layout, so its name is "Callsign" with no prefix.
    auto* sola = new QLineEdit;
    auto* caja = new QHBoxLayout;
    caja->addWidget(new QLabel(QStringLiteral("Callsign")));
    caja->addWidget(sola);
    fila->addWidget(eqsl);
    fila->addWidget(qrz);
    fila->addLayout(caja);

    // Called once the whole tree is built: names depend on the captions, on the groups and on
    // which fields share a caption.
    accesibilidad::etiquetar(&pagina);
    EXPECT_EQ(nombre(u1), QStringLiteral("eQSL account: User"));
    EXPECT_EQ(nombre(u2), QStringLiteral("QRZ account: User"));
    EXPECT_EQ(nombre(b1), QStringLiteral("Add, eQSL account"));
    EXPECT_EQ(nombre(b2), QStringLiteral("Add, QRZ account"));
    EXPECT_EQ(nombre(sola), QStringLiteral("Callsign"));
}

TEST(Accesibilidad, TransmitButtonIsNamedForTheChannel) {
    const lang::Textos& L = lang::english;
    EXPECT_EQ(accesibilidad::nombre_transmit(L, ev::IDLE, "LU0DEM"), QStringLiteral("Transmit"));
    EXPECT_EQ(accesibilidad::nombre_transmit(L, ev::TX, "LU0DEM"), QStringLiteral("Transmitting"));
    // The callsign enters the name just while receiving; the idle and transmitting names above
    // leave out the one they are given.
    EXPECT_EQ(accesibilidad::nombre_transmit(L, ev::RX, "LU5DEM"),
              QStringLiteral("Receiving LU5DEM"));
    EXPECT_EQ(accesibilidad::nombre_transmit(lang::portugues, ev::RX, "LU5DEM"),
              QStringLiteral("Recebendo LU5DEM"));
}

TEST(Accesibilidad, TheLevelMeterIsReadAsAValueInDecibels) {
    double ahora = 0;
    // ahora stays at 0 during the test, so whatever the meter derives from this function does not
    // change between the update and the reading.
    Vumetro v(nullptr, [&] { return ahora; });
    QPushButton t, m, a;
    LCD c;
    accesibilidad::nombrar_consola(lang::english, &t, &m, &a, &v, &c);
    v.actualizar(3277, 3277);  // a tenth of full scale: -20 dB
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&v);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Audio level"));
    ASSERT_NE(i->valueInterface(), nullptr);
    // 20 * log10(3277 / 32768) is -20.0, and the scale starts at -60. The number is read through
    // the value interface, and the same level as text carries its unit.
    EXPECT_EQ(i->valueInterface()->currentValue().toInt(), -20);
    EXPECT_EQ(i->valueInterface()->minimumValue().toInt(), -60);
    EXPECT_EQ(i->text(QAccessible::Value), QStringLiteral("-20 dB"));
    EXPECT_EQ(nombre(&t), QStringLiteral("Transmit"));
    EXPECT_EQ(nombre(&m), QStringLiteral("Mute"));
}

TEST(Accesibilidad, AnOnOffButtonDescribesItsState) {
    QPushButton rec(QStringLiteral("REC"));
    new accesibilidad::EstadoActivo(lang::english, &rec);
    EXPECT_EQ(rec.accessibleDescription(), QStringLiteral("off"));
    // Setting the property has to be enough: the test makes no call on the helper, whose first
    // description was already in place after construction.
    rec.setProperty("activo", true);
    EXPECT_EQ(rec.accessibleDescription(), QStringLiteral("on"));
    rec.setProperty("activo", false);
    EXPECT_EQ(rec.accessibleDescription(), QStringLiteral("off"));
}

// Enter on the focused row acts as a double click; the Menu key opens the row's menu at
// that row, not at the middle of the list.
TEST(Accesibilidad, RowsActOnEnterAndTheMenuKey) {
    QTreeWidget lista;
    lista.setColumnCount(1);
    for (const char* c : {"LU1SIM", "EA4SIM", "PY2SIM"})
        lista.addTopLevelItem(new QTreeWidgetItem({QString::fromLatin1(c)}));
    lista.setContextMenuPolicy(Qt::CustomContextMenu);
    new accesibilidad::FilasTeclado(&lista);
    lista.resize(300, 200);
    lista.show();
    // The list has to be on screen before the keys are sent, since focus and the positions of the
    // rows are used below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    lista.setFocus();
    // The last row is chosen so that acting on the first one by default would fail the test.
    lista.setCurrentItem(lista.topLevelItem(2));

    QStringList dobles;
    QObject::connect(&lista, &QTreeWidget::itemDoubleClicked,
                     [&](QTreeWidgetItem* i) { dobles << i->text(0); });
    QSignalSpy menus(&lista, &QWidget::customContextMenuRequested);
    QTest::keyClick(&lista, Qt::Key_Return);
    EXPECT_EQ(dobles, QStringList{QStringLiteral("PY2SIM")});

    // The event carries the middle of the 300 by 200 list, (150, 100). The request that comes out
    // has to point at the current row instead.
    QContextMenuEvent tecla(QContextMenuEvent::Keyboard, QPoint(150, 100),
                            lista.mapToGlobal(QPoint(150, 100)));
    QApplication::sendEvent(&lista, &tecla);
    ASSERT_EQ(menus.size(), 1);
    // The signal's single argument is the position of the request; looking up the item there shows
    // which row the menu would open for.
    EXPECT_EQ(lista.itemAt(menus[0][0].toPoint()), lista.topLevelItem(2));
}

}  // namespace
