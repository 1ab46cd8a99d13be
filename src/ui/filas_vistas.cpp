#include "ui/filas_vistas.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <utility>

namespace {

QStringList textos(const QTreeWidgetItem& fila) {
    QStringList t;
    for (int c = 0; c < fila.columnCount(); ++c) t << fila.text(c);
    return t;
}

}  // namespace

FilasVistas::FilasVistas(QTreeWidget* lista)
    : QObject(lista), lista_(lista), vista_(lista->viewport()) {
    vista_->installEventFilter(this);
}

std::optional<QStringList> FilasVistas::fila_en(QPoint pos) const {
    if (!dibujada_) {
        const QTreeWidgetItem* fila = lista_->itemAt(pos);
        return fila ? std::optional(textos(*fila)) : std::nullopt;
    }
    for (const auto& [lugar, texto] : filas_) {
        if (lugar.contains(pos)) return texto;
    }
    return std::nullopt;
}

void FilasVistas::al_doble_clic(std::function<void(const QStringList& fila)> accion) {
    doble_clic_ = std::move(accion);
}

bool FilasVistas::eventFilter(QObject* obj, QEvent* event) {
    // Taken as the paint starts: the layout it draws is the one in place now. Only the
    // pointer is compared: the list may be half destroyed when its viewport goes.
    if (event->type() == QEvent::Paint && obj == vista_) tomar();
    if (event->type() == QEvent::MouseButtonDblClick && obj == vista_ && doble_clic_) {
        const auto* raton = static_cast<QMouseEvent*>(event);
        if (raton->button() != Qt::LeftButton) return false;
        if (const auto fila = fila_en(raton->position().toPoint())) doble_clic_(*fila);
        return true;
    }
    return QObject::eventFilter(obj, event);
}

void FilasVistas::tomar() {
    dibujada_ = true;
    filas_.clear();
    const QRect vista = lista_->viewport()->rect();
    for (QTreeWidgetItem* fila = lista_->itemAt(QPoint(0, 0)); fila;
         fila = lista_->itemBelow(fila)) {
        const QRect lugar = lista_->visualItemRect(fila);
        if (!lugar.intersects(vista)) break;
        // The whole width: a click right of the last column still names the row.
        filas_.emplace_back(QRect(vista.left(), lugar.top(), vista.width(), lugar.height()),
                            textos(*fila));
    }
}
