#include "ui/accesibilidad.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDynamicPropertyChangeEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "core/events.h"
#include "lang/formato.h"
#include "ui/lcd.h"
#include "ui/tabs/main_tab.h"
#include "ui/vumetro.h"

namespace accesibilidad {

namespace {

bool es_control(QWidget* w) {
    return w && w->focusPolicy() != Qt::NoFocus && !qobject_cast<QLabel*>(w) &&
           !qobject_cast<QGroupBox*>(w);
}

// The first control of a layout item: the widget itself, or the first one of a row.
QWidget* primer_control(QLayoutItem* item) {
    if (!item) return nullptr;
    if (QWidget* w = item->widget()) return w;
    if (QLayout* capa = item->layout())
        for (int i = 0; i < capa->count(); ++i)
            if (QWidget* w = primer_control(capa->itemAt(i)); es_control(w)) return w;
    return nullptr;
}

void atar(QLayoutItem* etiqueta, QLayoutItem* campo) {
    if (!etiqueta || !campo) return;
    auto* l = qobject_cast<QLabel*>(etiqueta->widget());
    QWidget* w = primer_control(campo);
    if (!l || l->buddy() || !es_control(w) || !w->accessibleName().isEmpty()) return;
    l->setBuddy(w);
}

void nombrar(QWidget* w, const QString& nombre, const QString& descripcion = {}) {
    if (!w) return;
    w->setAccessibleName(nombre);
    if (!descripcion.isEmpty()) w->setAccessibleDescription(descripcion);
    // On Linux a combo box is read by its entry and by the label that points at it, not by
    // its own name: a caption the eye does not need, for the reader.
    if (qobject_cast<QComboBox*>(w) && w->parentWidget()) {
        auto* leyenda = w->parentWidget()->findChild<QLabel*>(
            QStringLiteral("leyenda_") + w->objectName() + QString::number(quintptr(w)),
            Qt::FindDirectChildrenOnly);
        if (!leyenda) {
            leyenda = new QLabel(w->parentWidget());
            leyenda->setObjectName(QStringLiteral("leyenda_") + w->objectName() +
                                   QString::number(quintptr(w)));
            leyenda->hide();
            leyenda->setBuddy(w);
        }
        leyenda->setText(nombre);
    }
}

QString sin_dos_puntos(QString t) {
    t = t.remove(QLatin1Char('&')).trimmed();
    while (t.endsWith(QLatin1Char(':'))) t.chop(1);
    return t.trimmed();
}

void lista(QAbstractItemView* vista, const QString& nombre) {
    if (!vista) return;
    nombrar(vista, nombre);
    if (!vista->property("filas_teclado").toBool()) new FilasTeclado(vista);
}

// The titled group a widget sits in, however deep.
QGroupBox* grupo_de(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* g = qobject_cast<QGroupBox*>(p); g && !g->title().isEmpty()) return g;
    return nullptr;
}

QString quitar_amp(QString t) {
    return t.remove(QLatin1Char('&'));
}

// The level meter read as a value: the RMS level in dB, from the bottom of its scale to 0.
// Read when asked; a change every frame would flood a reader.
class AccesibleVumetro : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccesibleVumetro(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(qRound(medidor()->rms())) + QStringLiteral(" dB");
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return qRound(medidor()->rms()); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 0; }
    QVariant minimumValue() const override { return int(Vumetro::MIN_DB); }
    QVariant minimumStepSize() const override { return 1; }

private:
    const Vumetro* medidor() const { return static_cast<const Vumetro*>(widget()); }
};

const char* const DECORATIVA = "decorativa";

bool es_decorativa(const QWidget* w) {
    if (w->property(DECORATIVA).toBool()) return true;
    const auto* l = qobject_cast<const QLabel*>(w);
    return l && l->pixmap().isNull();
}

// A picture: read by its name while it shows what the operator needs, out of the tree (as
// a reader sees it: not showing) while it shows nothing or only decorates.
class AccesibleImagen : public QAccessibleWidget {
public:
    explicit AccesibleImagen(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (es_decorativa(widget())) s.invisible = true;
        return s;
    }
};

QAccessibleInterface* fabrica(const QString& clase, QObject* objeto) {
    if (!objeto || !objeto->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(objeto);
    if (clase == QLatin1String("Vumetro")) return new AccesibleVumetro(w);
    if (objeto->property(DECORATIVA).isValid()) return new AccesibleImagen(w);
    return nullptr;
}

void poner_fabrica() {
    static const bool puesta = [] {
        QAccessible::installFactory(fabrica);
        return true;
    }();
    (void)puesta;
}

}  // namespace

static void atar_capas(QWidget* raiz);

void etiquetar(QWidget* raiz) {
    atar_capas(raiz);
    // Two fields with the same caption on one page (the user of eQSL and of QRZ) are told
    // apart by their group's title.
    QMap<QString, QList<QLabel*>> por_texto;
    for (QLabel* l : raiz->findChildren<QLabel*>())
        if (l->buddy() && l->buddy()->accessibleName().isEmpty())
            por_texto[sin_dos_puntos(l->text())].append(l);
    for (auto it = por_texto.cbegin(); it != por_texto.cend(); ++it) {
        if (it.value().size() < 2) continue;
        for (QLabel* l : it.value()) {
            auto* grupo = qobject_cast<QGroupBox*>(l->parentWidget());
            if (grupo && !grupo->title().isEmpty())
                l->buddy()->setAccessibleName(sin_dos_puntos(grupo->title()) +
                                              QStringLiteral(": ") + it.key());
        }
    }
    // So do buttons with the same text in two groups (Add for contests and for phrases).
    QMap<QString, QList<QAbstractButton*>> botones;
    for (QAbstractButton* b : raiz->findChildren<QAbstractButton*>())
        if (b->accessibleName().isEmpty() && !b->text().isEmpty())
            botones[quitar_amp(b->text())].append(b);
    for (auto it = botones.cbegin(); it != botones.cend(); ++it) {
        if (it.value().size() < 2) continue;
        for (QAbstractButton* b : it.value())
            if (auto* grupo = grupo_de(b))
                b->setAccessibleName(it.key() + QStringLiteral(", ") +
                                     sin_dos_puntos(grupo->title()));
    }
    // A list alone in its group is what the group's title says.
    for (QAbstractItemView* v : raiz->findChildren<QAbstractItemView*>())
        if (v->accessibleName().isEmpty() && v->window() == raiz->window())
            if (auto* grupo = grupo_de(v)) v->setAccessibleName(sin_dos_puntos(grupo->title()));
}

static void atar_capas(QWidget* raiz) {
    for (QLayout* capa : raiz->findChildren<QLayout*>()) {
        if (auto* f = qobject_cast<QFormLayout*>(capa)) {
            for (int i = 0; i < f->rowCount(); ++i)
                atar(f->itemAt(i, QFormLayout::LabelRole), f->itemAt(i, QFormLayout::FieldRole));
        } else if (auto* g = qobject_cast<QGridLayout*>(capa)) {
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 0; c + 1 < g->columnCount(); ++c)
                    atar(g->itemAtPosition(r, c), g->itemAtPosition(r, c + 1));
        } else if (auto* b = qobject_cast<QBoxLayout*>(capa)) {
            for (int i = 0; i + 1 < b->count(); ++i) atar(b->itemAt(i), b->itemAt(i + 1));
        }
    }
}

QString nombre_transmit(const lang::Textos& L, int estado, const QString& callsign) {
    if (estado == ev::RX) return lang::formato(L.A11Y_RECIBIENDO, callsign);
    if (estado == ev::TX) return L.A11Y_TRANSMITIENDO;
    return L.A11Y_TRANSMITIR;
}

void estado_transmit(const lang::Textos& L, QPushButton* transmit, int estado,
                     const QString& callsign) {
    nombrar(transmit, nombre_transmit(L, estado, callsign));
}

void estado_mute(const lang::Textos& L, QPushButton* mute, bool silenciado) {
    nombrar(mute, L.A11Y_MUTE, silenciado ? L.A11Y_SILENCIADO : L.A11Y_SONIDO);
    // Not only the icon: the tooltip says it too.
    mute->setToolTip(silenciado ? L.A11Y_SILENCIADO : L.A11Y_SONIDO);
}

void nombrar_consola(const lang::Textos& L, QPushButton* transmit, QPushButton* mute,
                     QPushButton* agc, Vumetro* medidor, LCD* contador) {
    nombrar(transmit, L.A11Y_TRANSMITIR, L.A11Y_TRANSMIT_AYUDA);
    // Enter on another control never reaches it: it is no default button.
    transmit->setAutoDefault(false);
    transmit->setDefault(false);
    estado_mute(L, mute, false);
    nombrar(agc, QStringLiteral("AGC"));
    new EstadoActivo(L, agc);
    poner_fabrica();
    nombrar(medidor, L.A11Y_MEDIDOR);
    nombrar(contador, L.A11Y_CONTADOR);
}

void imagen(QWidget* w, bool decorativa) {
    if (!w) return;
    poner_fabrica();
    const bool antes = es_decorativa(w);
    w->setProperty(DECORATIVA, decorativa);
    if (es_decorativa(w) == antes || !QAccessible::isActive()) return;
    QAccessible::State cambio;
    cambio.invisible = true;
    QAccessibleStateChangeEvent evento(w, cambio);
    QAccessible::updateAccessibility(&evento);
}

void tarjeta(const lang::Textos& L, MainTab* m) {
    if (!m) return;
    QStringList partes;
    for (QLabel* l : {static_cast<QLabel*>(m->call), m->nombre, m->calle})
        if (l && !l->text().trimmed().isEmpty()) partes << l->text().trimmed();
    auto* caja = qobject_cast<QGroupBox*>(m->findChild<QGroupBox*>(QStringLiteral("display")));
    if (caja) {
        const QString texto = partes.join(QStringLiteral(", "));
        caja->setAccessibleName(texto.isEmpty() ? QString(L.TXT_TU_ESTACION)
                                                : L.TXT_TU_ESTACION + QStringLiteral(": ") + texto);
    }
    nombrar(m->foto, m->foto_call.isEmpty() ? QString(L.A11Y_FOTO)
                                            : L.A11Y_FOTO + QLatin1Char(' ') + m->foto_call);
}

void nombrar_pestanas(const lang::Textos& L, QTabWidget* tabs, MainTab* m) {
    for (int i = 0; i < tabs->count(); ++i) etiquetar(tabs->widget(i));

    if (m) {
        nombrar(m->combo_pais, L.A11Y_PAISES);
        nombrar(m->combo_sala, L.A11Y_SALAS);
        nombrar(m->btn_rec, L.A11Y_GRABAR);
        nombrar(m->btn_scan, L.A11Y_SCAN);
        for (QWidget* b : {static_cast<QWidget*>(m->btn_conectar),
                           static_cast<QWidget*>(m->btn_rec), static_cast<QWidget*>(m->btn_scan)})
            new EstadoActivo(L, b);
        nombrar(m->btn_limpiar, quitar_amp(L.LIMPIAR_TOOLTIP));
        nombrar(m->bandera, L.A11Y_BANDERA);
        lista(m->log, L.A11Y_ESCUCHADOS);
        lista(m->online, L.A11Y_ONLINE);
        auto* campana = m->findChild<QPushButton*>(QStringLiteral("alarma"));
        nombrar(campana, L.A11Y_CAMPANA, L.TXT_ALARM);
        tarjeta(L, m);
        // Tab goes as an operator works: where to, connect, record or scan, then what is heard.
        QWidget* orden[] = {m->combo_pais, m->combo_sala, m->btn_conectar, m->btn_rec, m->btn_scan,
                            campana,       m->log,        m->btn_limpiar,  m->online};
        for (std::size_t i = 0; i + 1 < std::size(orden); ++i)
            if (orden[i] && orden[i + 1]) QWidget::setTabOrder(orden[i], orden[i + 1]);
    }
    // The lists of the other tabs, found by the names the style sheet knows them by.
    const std::pair<const char*, const QString*> listas[] = {
        {"monitor", &L.A11Y_MONITOR},
        {"registro", &L.A11Y_REGISTRO},
        {"orvane", &L.A11Y_ORVANE},
    };
    for (const auto& [objeto, nombre] : listas)
        lista(tabs->findChild<QAbstractItemView*>(QLatin1String(objeto)), *nombre);
    nombrar(tabs->findChild<QPlainTextEdit*>(QStringLiteral("chat")), L.A11Y_CHAT);
    nombrar(tabs->findChild<QToolButton*>(QStringLiteral("filtro")), L.A11Y_FILTRO_PAISES);
}

FilasTeclado::FilasTeclado(QAbstractItemView* vista) : QObject(vista), vista_(vista) {
    vista->setProperty("filas_teclado", true);
    vista->installEventFilter(this);
}

bool FilasTeclado::eventFilter(QObject* obj, QEvent* event) {
    // Only these two: the view may be half destroyed when other events (its focus going
    // away) come.
    if (obj != vista_ ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::ContextMenu))
        return false;
    const QModelIndex actual = vista_->currentIndex();
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool intro = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                           k->modifiers() == Qt::NoModifier;
        // An open editor takes the keys itself; they reach the view only without one.
        if (intro && actual.isValid()) {
            emit vista_->doubleClicked(actual);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        auto* c = static_cast<QContextMenuEvent*>(event);
        if (c->reason() != QContextMenuEvent::Keyboard ||
            vista_->contextMenuPolicy() != Qt::CustomContextMenu)
            return false;
        // The menus place themselves over the rows' area, at the focused row.
        if (actual.isValid())
            emit vista_->customContextMenuRequested(vista_->visualRect(actual).center());
        return true;
    }
    return false;
}

EstadoActivo::EstadoActivo(const lang::Textos& L_, QWidget* boton)
    : QObject(boton), L(L_), boton_(boton) {
    boton->installEventFilter(this);
    poner();
}

void EstadoActivo::poner() {
    boton_->setAccessibleDescription(boton_->property("activo").toBool() ? L.A11Y_ENCENDIDO
                                                                         : L.A11Y_APAGADO);
}

bool EstadoActivo::eventFilter(QObject* obj, QEvent* event) {
    if (obj == boton_ && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "activo")
        poner();
    return false;
}

}  // namespace accesibilidad
