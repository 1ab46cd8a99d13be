#include "ui/filas_vistas.h"

#include <QEvent>
#include <QTreeWidget>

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

bool FilasVistas::eventFilter(QObject* obj, QEvent* event) {
    // Taken as the paint starts: the layout it draws is the one in place now. Only the
    // pointer is compared: the list may be half destroyed when its viewport goes.
    if (event->type() == QEvent::Paint && obj == vista_) tomar();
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
