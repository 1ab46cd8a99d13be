/*
 * Checks the monitor table: which rows the country filter lets through, what the columns show,
 * when rows are rebuilt and which room a double click enters. The fixture gives MonitorTab one
 * callback that supplies the room list and one that records the requested rooms in `idas`. Tests
 * feed activity through `mostrar` and read back the table, the filter button or `idas`.
 */
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "lang/textos.h"
#include "ui/tabs/main/prueba_tabs.h"
#include "ui/tabs/monitor.h"

namespace {

// The message has blanks around it so a test can see the table trim it: "  hola " is shown as
// "hola".
Activo activo(const char* call, const char* room, const char* ptt = "Jan 1, 1970, 12:01:05 AM") {
    return {QString::fromLatin1(call), QStringLiteral("  hola "), QString::fromLatin1(room),
            QString::fromLatin1(ptt)};
}

class MonitorTest : public prueba::ConConfig {
protected:
    void SetUp() override {
        ConConfig::SetUp();
        MonitorTab::Servicios s;
        // The written return type hands out `salas` itself; a deduced one would return a copy.
        s.salas = [this]() -> const std::vector<Sala>& { return salas; };
        s.ir_a_sala = [this](const QString& sala) { idas << sala; };
        tab = std::make_unique<MonitorTab>(*cfg, lang::english, std::move(s));
        tab->set_paises({"ALL", "ARGENTINA", "URUGUAY"});
    }
    // The entry is matched by its exact text; a name not in the menu changes nothing and reports
    // no failure.
    void marcar(const QString& pais, bool si) {
        for (QAction* a : tab->menu_paises->actions())
            if (a->text() == pais) a->setChecked(si);
    }
    QStringList llamadas() const {
        QStringList r;
        for (int i = 0; i < tab->tabla->topLevelItemCount(); ++i)
            r << tab->tabla->topLevelItem(i)->text(0);
        return r;
    }

    std::vector<Sala> salas = prueba::salas_ejemplo();
    // A in Argentina, B in Uruguay (listed with blanks), C in the test room, D in a room the
    // list does not hold.
    std::vector<Activo> lista = {activo("A", "ARG1"), activo("B", " uru "), activo("C", "DEVTEST"),
                                 activo("D", "OTHER")};
    std::unique_ptr<MonitorTab> tab;
    QStringList idas;
};

TEST_F(MonitorTest, CountryFilter) {
    struct Caso {
        QStringList marcados;
        QString boton;
        QStringList filas;
    };
    // Rows come out in the reverse of the order delivered, and C is absent from every case because
    // it is in the test room. D's room has no known country, so D shows only with nothing checked
    // or with ALL, which wins over URUGUAY in the fourth case.
    const Caso casos[] = {
        {{}, "Seleccione", {"D", "B", "A"}},
        {{"ARGENTINA"}, "ARGENTINA", {"A"}},
        {{"ARGENTINA", "URUGUAY"}, "ARGENTINA, URUGUAY", {"B", "A"}},
        {{"ALL", "URUGUAY"}, "ALL, URUGUAY", {"D", "B", "A"}},
        {{"ALL"}, "ALL", {"D", "B", "A"}},
    };
    tab->mostrar(lista);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.boton.toStdString());
        // Each entry is set either way, so checks left by the previous case are undone.
        for (const char* p : {"ALL", "ARGENTINA", "URUGUAY"})
            marcar(QString::fromLatin1(p), c.marcados.contains(QString::fromLatin1(p)));
        // The table follows the filter without waiting for the next delivery.
        EXPECT_EQ(tab->filtro->text(), c.boton);
        EXPECT_EQ(llamadas(), c.filas);
    }
    // Unchecking the last entry shows everything again.
    marcar("ALL", false);
    EXPECT_EQ(tab->filtro->text(), QStringLiteral("Seleccione"));
    EXPECT_EQ(llamadas(), (QStringList{"D", "B", "A"}));
}

TEST_F(MonitorTest, RowsAndRebuildOnlyOnChange) {
    tab->mostrar(lista);
    ASSERT_EQ(tab->tabla->topLevelItemCount(), 3);
    // Kept to compare addresses: the same pointer after the second `mostrar` means the row was not
    // recreated.
    QTreeWidgetItem* primera = tab->tabla->topLevelItem(0);
    EXPECT_EQ(primera->text(1), QStringLiteral("hola"));
    EXPECT_EQ(primera->text(2), QStringLiteral("OTHER"));
    // 12:01:05 AM is shown as minutes and seconds only.
    EXPECT_EQ(primera->text(3), QStringLiteral("01:05"));
    tab->tabla->setCurrentItem(tab->tabla->topLevelItem(1));

    tab->mostrar(lista);
    EXPECT_EQ(tab->tabla->topLevelItem(0), primera);
    EXPECT_EQ(tab->tabla->currentItem(), tab->tabla->topLevelItem(1));

    lista.pop_back();
    tab->mostrar(lista);
    EXPECT_EQ(llamadas(), (QStringList{"B", "A"}));

    // A new country list unchecks everything.
    marcar("URUGUAY", true);
    tab->set_paises({"ALL", "CHILE"});
    EXPECT_EQ(tab->filtro->text(), QStringLiteral("Seleccione"));
    EXPECT_TRUE(tab->seleccionados().isEmpty());
}

TEST_F(MonitorTest, DoubleClickEntersTheRowsRoom) {
    tab->mostrar(lista);
    emit tab->tabla->itemDoubleClicked(tab->tabla->topLevelItem(1), 0);
    // Row 1 is B, and its room arrives with its blanks, exactly as delivered.
    EXPECT_EQ(idas, QStringList{" uru "});
}

// A mouse double click enters the room of the row the operator saw, though new activity
// rebuilt the table before it was drawn again.
TEST_F(MonitorTest, DoubleClickActsOnTheRowAsDrawn) {
    tab->resize(800, 400);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    tab->mostrar(lista);
    tab->tabla->viewport()->repaint();
    const QPoint donde = tab->tabla->visualItemRect(tab->tabla->topLevelItem(0)).center();
    const QString vista = tab->tabla->topLevelItem(0)->text(2);
    auto otra = lista;
    std::reverse(otra.begin(), otra.end());
    // The reversed list puts A where D was, so the room under `donde` changes from OTHER to ARG1.
    tab->mostrar(otra);
    ASSERT_NE(tab->tabla->itemAt(donde)->text(2), vista);
    QTest::mouseDClick(tab->tabla->viewport(), Qt::LeftButton, {}, donde);
    EXPECT_EQ(idas, QStringList{vista});
}

TEST_F(MonitorTest, WidthsAndNames) {
    // Stored under the table's object name before the tab is built. Only column 0 has a saved
    // width, so the other two keep their defaults.
    cfg->set(&Ajustes::columnas, QMap<QString, QList<int>>{{"monitor", {200}}});
    MonitorTab t(*cfg, lang::english, {});
    EXPECT_EQ(t.tabla->objectName(), QStringLiteral("monitor"));
    EXPECT_EQ(t.tabla->columnWidth(0), 200);
    EXPECT_EQ(t.tabla->columnWidth(1), 240);
    EXPECT_EQ(t.tabla->columnWidth(2), 150);
    // Without a room list every filtered room is unknown.
    t.set_paises({"ARGENTINA"});
    t.menu_paises->actions()[0]->setChecked(true);
    t.mostrar(lista);
    EXPECT_EQ(t.tabla->topLevelItemCount(), 0);
}

}  // namespace
