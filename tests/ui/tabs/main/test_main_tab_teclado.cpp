/*
 * Shows a main tab inside a QTabWidget and follows the focus chain from the country box, checking
 * that the focusable widgets come in the expected order. It also checks the accessible names of
 * the room box and the log.
 */
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "lang/textos.h"
#include "ui/accesibilidad.h"
#include "ui/tabs/main/prueba_tabs.h"
#include "ui/tabs/main_tab.h"

namespace {

class MainTabTeclado : public prueba::ConConfig {};

// The widget Tab moves to from `w`.
QWidget* siguiente(QWidget* w) {
    // Stops when the chain comes back to `w`. isVisible() holds only once the window is shown.
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisible() && n->isEnabled()) return n;
    return nullptr;
}

TEST_F(MainTabTeclado, TabGoesFromTheRoomToConnectAndThenToTheLists) {
    const lang::Textos& L = lang::english;
    auto* tab = new MainTab(*cfg, L, {});
    QTabWidget tabs;
    // addTab takes ownership of `tab`, so `tabs` deletes it when the test ends.
    tabs.addTab(tab, L.TAB_MAIN);
    accesibilidad::nombrar_pestanas(L, &tabs, tab);
    tabs.resize(900, 600);
    tabs.show();

    QWidget* campana = tab->findChild<QPushButton*>(QStringLiteral("alarma"));
    const QList<QWidget*> esperado{tab->combo_pais, tab->combo_sala,  tab->btn_conectar,
                                   tab->btn_rec,    tab->btn_scan,    campana,
                                   tab->log,        tab->btn_limpiar, tab->online};
    QList<QWidget*> visto{tab->combo_pais};
    while (visto.size() < esperado.size()) visto << siguiente(visto.last());
    EXPECT_EQ(visto, esperado);
    EXPECT_EQ(tab->combo_sala->accessibleName(), QStringLiteral("Room"));
    EXPECT_EQ(tab->log->accessibleName(), QStringLiteral("Stations heard"));
}

}  // namespace
