/*
 * Turns a list of current transmissions into table rows, leaving out the test room and, while
 * countries are ticked, the rooms of other countries. mostrar does this work and keeps the
 * unfiltered list in ultimos_, so that filtro_changed can draw again without waiting for new data.
 * The ticks in the menu are the filter's state, and the button merely shows them. filas_ holds the
 * rows last drawn and decides whether the table has to be rebuilt. Both double-click paths end in
 * ir_a_sala with the text of the room column.
 */
#include "ui/tabs/monitor.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/config.h"
#include "core/servicios/servicios.h"
#include "ui/filas_vistas.h"
#include "ui/tabs/anchos.h"

namespace {
const QString SELECCIONE = QStringLiteral("Seleccione");
}

MonitorTab::MonitorTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent)
    : QWidget(parent), cfg(cfg), L(L), servicios_(std::move(servicios)) {
    auto* caja = new QGroupBox(L.TXT_ENTER_ROOM, this);
    menu_paises = new QMenu(this);
    filtro = new QToolButton(caja);
    filtro->setObjectName(QStringLiteral("filtro"));
    filtro->setText(SELECCIONE);
    filtro->setPopupMode(QToolButton::InstantPopup);
    filtro->setMenu(menu_paises);

    tabla = new QTreeWidget(caja);
    tabla->setObjectName(QStringLiteral("monitor"));
    tabla->setRootIsDecorated(false);
    tabla->setHeaderLabels({L.STRING_CALL, L.STRING_MESSAGE, L.STRING_SLOT, L.STRING_DURATION});
    poner_anchos(tabla, cfg, {115, 240, 150});
    connect(tabla, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Column 2 is the room, by the order in which mostrar builds a row.
        if (servicios_.ir_a_sala) servicios_.ir_a_sala(item->text(2));
    });
    // The mouse acts on the row as drawn: new activity may have moved the rows since.
    (new FilasVistas(tabla))->al_doble_clic([this](const QStringList& fila) {
        if (servicios_.ir_a_sala) servicios_.ir_a_sala(fila.value(2));
    });

    auto* dentro = new QVBoxLayout(caja);
    dentro->addWidget(filtro);
    dentro->addWidget(tabla);
    auto* fuera = new QVBoxLayout(this);
    fuera->addWidget(caja);
}

// The new actions start unticked, so an earlier choice is dropped and the button shows its prompt
// again.
void MonitorTab::set_paises(const QStringList& paises) {
    menu_paises->clear();
    for (const QString& pais : paises) {
        QAction* a = menu_paises->addAction(pais);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, &MonitorTab::filtro_changed);
    }
    filtro->setText(SELECCIONE);
}

// In lower case, to match the country that mostrar lowers before comparing.
QStringList MonitorTab::seleccionados() const {
    QStringList r;
    for (const QAction* a : menu_paises->actions())
        if (a->isChecked()) r << a->text().toLower();
    return r;
}

void MonitorTab::filtro_changed() {
    const QStringList elegidos = seleccionados();
    filtro->setText(elegidos.isEmpty() ? SELECCIONE
                                       : elegidos.join(QStringLiteral(", ")).toUpper());
    // A copy: mostrar replaces ultimos_.
    const std::vector<Activo> ultimos = ultimos_;
    mostrar(ultimos);
}

void MonitorTab::mostrar(const std::vector<Activo>& activos) {
    ultimos_ = activos;
    const QStringList elegidos = seleccionados();
    // No tick at all and a ticked "all" both switch the filter off, even with countries ticked
    // beside "all".
    const bool todos = elegidos.isEmpty() || elegidos.contains(QStringLiteral("all"));
    // Static, so that the reference below has a lasting object to bind to when no room service was
    // given.
    static const std::vector<Sala> ninguna;
    const std::vector<Sala>& salas = servicios_.salas ? servicios_.salas() : ninguna;
    const QString master = cfg.get(&Ajustes::master);

    QList<QStringList> nuevas;
    for (const Activo& a : activos) {
        if (a.room == QLatin1String(servicios::SALA_PRUEBAS)) continue;
        if (!todos) {
            // A room whose country is not found stays hidden while a filter is on.
            const QString pais = servicios::pais_de_sala(salas, a.room).toLower();
            if (pais.isEmpty() || !elegidos.contains(pais)) continue;
        }
        // Prepending reverses the order: activities A, B, C are drawn as C, B, A.
        nuevas.prepend({a.call, a.message.trimmed(), a.room, servicios::hora_ptt(a, master)});
    }
    // Equal rows leave the table alone, so the operator's selection and scroll stay.
    if (nuevas == filas_) return;
    filas_ = std::move(nuevas);
    tabla->clear();
    for (const QStringList& f : filas_) tabla->addTopLevelItem(new QTreeWidgetItem(f));
}
