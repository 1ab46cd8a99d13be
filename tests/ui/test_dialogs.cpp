/*
 * Drives two dialogs as a user would, by keys and button clicks, and reads the outcome back from
 * their widgets. One edits a list of short texts through an input widget the caller supplies, a
 * line edit or a drop-down; the other shows a text with a single button. The list fixture builds a
 * fresh dialog already holding EA1AAA for each test, and buttons are found by their caption in the
 * language table.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "aplicacion.h"
#include "lang/textos.h"
#include "ui/dialogs_info.h"
#include "ui/dialogs_lista.h"

namespace {

QPushButton* boton(QDialog& d, const QString& texto) {
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
        if (b->text() == texto) return b;
    }
    // A fatal assertion needs a void function, so this records the failure and the caller gets a
    // null pointer.
    ADD_FAILURE() << "no button " << texto.toStdString();
    return nullptr;
}

QStringList textos(const QListWidget* lista) {
    QStringList t;
    for (int i = 0; i < lista->count(); ++i) t << lista->item(i)->text();
    return t;
}

class ListaTest : public ConAplicacion {
protected:
    const lang::Textos& L = lang::english;
    QLineEdit* linea = new QLineEdit;
    // Members are initialised in declaration order, so L and linea must come before the dialog
    // that uses them. The dialog's grid holds linea, which makes it a child that the dialog
    // deletes.
    ListaDialog d{nullptr, QStringLiteral("Watch list"), L, {QStringLiteral("EA1AAA")}, linea};

    void escribir_y_return(const QString& texto) {
        // A refused value stays in the field, so without this the next text would be appended to
        // it.
        linea->clear();
        QTest::keyClicks(linea, texto);
        QTest::keyClick(linea, Qt::Key_Return);
    }
};

TEST_F(ListaTest, LayoutTitleAndButtonsWithoutADefault) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Watch list"));
    EXPECT_EQ(textos(d.lista()), QStringList{QStringLiteral("EA1AAA")});
    auto* grid = qobject_cast<QGridLayout*>(d.layout());
    ASSERT_NE(grid, nullptr);
    // Gives row, column, row span and column span: {1, 0, 5, 1} is the list filling rows 1 to 5 of
    // the first column.
    const auto lugar = [&](QWidget* w) {
        int fila, col, filas, cols;
        grid->getItemPosition(grid->indexOf(w), &fila, &col, &filas, &cols);
        return std::array<int, 4>{fila, col, filas, cols};
    };
    EXPECT_EQ(lugar(linea), (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_EQ(lugar(d.lista()), (std::array<int, 4>{1, 0, 5, 1}));
    const std::pair<QString, int> botones[] = {{L.BTN_LOG_ADD, 0},
                                               {L.BTN_LOG_DEL, 1},
                                               {L.BTN_LOG_DEL_ALL, 2},
                                               {L.MY_BTN_ACEPT, 4},
                                               {L.MY_BTN_CANCEL, 5}};
    for (const auto& [texto, fila] : botones) {
        QPushButton* b = boton(d, texto);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(lugar(b), (std::array<int, 4>{fila, 1, 1, 1})) << texto.toStdString();
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Return in the line
        // edit would then press one of them besides adding the value.
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << texto.toStdString();
    }
    // Row 3 has no button and takes the spare height, which keeps the editing buttons apart from
    // Accept and Cancel.
    EXPECT_EQ(grid->rowStretch(3), 1);
}

TEST_F(ListaTest, ReturnAddsValuesLongerThanThreeCharactersAndKeepsTheDialogOpen) {
    d.show();
    escribir_y_return(QStringLiteral("ABC"));
    EXPECT_EQ(d.lista()->count(), 1);
    EXPECT_EQ(linea->text(), QStringLiteral("ABC"));

    // The spaces are trimmed off before the value is stored, and the field is emptied because the
    // value was taken.
    escribir_y_return(QStringLiteral("  EA2BBB "));
    EXPECT_EQ(textos(d.lista()), (QStringList{QStringLiteral("EA1AAA"), QStringLiteral("EA2BBB")}));
    EXPECT_TRUE(linea->text().isEmpty());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);

    // The Add button does the same, and gives the entry the focus back.
    d.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClicks(linea, QStringLiteral("EA3CCC"));
    d.lista()->setFocus();
    ASSERT_FALSE(linea->hasFocus());
    boton(d, L.BTN_LOG_ADD)->click();
    EXPECT_EQ(d.lista()->count(), 3);
    EXPECT_TRUE(linea->hasFocus());
}

TEST_F(ListaTest, ItemsDropsRepeatsKeepingTheFirstPlace) {
    for (const char* v : {"EA2BBB", "EA1AAA", "EA2BBB"}) escribir_y_return(QString::fromLatin1(v));
    // The widget itself keeps repeats, 1 + 3 = 4 rows; items() is what reduces them to two.
    EXPECT_EQ(d.lista()->count(), 4);
    EXPECT_EQ(d.items(), (QStringList{QStringLiteral("EA1AAA"), QStringLiteral("EA2BBB")}));
}

TEST_F(ListaTest, RemoveTakesTheCurrentItemOnlyAndRemoveAllEmpties) {
    escribir_y_return(QStringLiteral("EA2BBB"));
    // Row -1 leaves no current item, and Remove must then change nothing: both rows stay.
    d.lista()->setCurrentRow(-1);
    boton(d, L.BTN_LOG_DEL)->click();
    EXPECT_EQ(d.lista()->count(), 2);

    d.lista()->setCurrentRow(0);
    boton(d, L.BTN_LOG_DEL)->click();
    EXPECT_EQ(textos(d.lista()), QStringList{QStringLiteral("EA2BBB")});

    boton(d, L.BTN_LOG_DEL_ALL)->click();
    EXPECT_EQ(d.lista()->count(), 0);
    EXPECT_TRUE(d.items().isEmpty());
}

TEST_F(ListaTest, AcceptAndCancelCloseWithTheirResult) {
    const std::pair<QString, int> casos[] = {{L.MY_BTN_ACEPT, QDialog::Accepted},
                                             {L.MY_BTN_CANCEL, QDialog::Rejected}};
    for (const auto& [texto, resultado] : casos) {
        d.show();
        boton(d, texto)->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), resultado) << texto.toStdString();
    }
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(ConAplicacion, ListaDialogWithADropDownKeepsItsChoice) {
    // A copy, so that one caption can be given a line break without touching the shared table.
    lang::Textos L = lang::english;
    L.BTN_LOG_DEL_ALL = lang::Texto("Remove\nAll");
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("ROOM1"), QStringLiteral("  ROOM22 "), QStringLiteral("R3")});
    ListaDialog d(nullptr, QStringLiteral("Scan"), L, {}, combo);
    // Line breaks in the button text become spaces.
    EXPECT_NE(boton(d, QStringLiteral("Remove All")), nullptr);

    combo->setCurrentIndex(1);
    EXPECT_EQ(d.valor(), QStringLiteral("ROOM22"));
    d.add();
    EXPECT_EQ(combo->currentIndex(), 1);
    // Index 2 is R3, too short to be taken, so items() still holds just the first value.
    combo->setCurrentIndex(2);
    d.add();  // three characters: ignored
    EXPECT_EQ(d.items(), QStringList{QStringLiteral("ROOM22")});
}

TEST_F(ConAplicacion, InfoDialogShowsPlainReadOnlyTextAndOneAcceptButton) {
    // The tags and the line break come back unchanged only if the text is set as plain text; read
    // as HTML, the tags would vanish.
    const QString texto = QStringLiteral("<b>EA1ABC</b> online\nline two");
    InfoDialog d(nullptr, QStringLiteral("Alarm Log"), lang::english, texto);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Alarm Log"));
    EXPECT_EQ(d.size(), QSize(450, 300));
    EXPECT_EQ(d.mensaje()->toPlainText(), texto);
    EXPECT_TRUE(d.mensaje()->isReadOnly());

    const auto botones = d.findChildren<QPushButton*>();
    ASSERT_EQ(botones.size(), 1);
    EXPECT_EQ(botones[0]->text(), QStringLiteral("Accept"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_NEAR(botones[0]->geometry().center().x(), d.width() / 2, 2);
    EXPECT_GT(botones[0]->y(), d.mensaje()->geometry().bottom());

    d.mensaje()->setPlainText(QStringLiteral("replaced"));
    EXPECT_EQ(d.mensaje()->toPlainText(), QStringLiteral("replaced"));
    botones[0]->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
