/*
 * Keeps the chat rows in a deque, where dropping old rows from the front is cheap, and brackets
 * each change with the model's begin and end calls so attached views stay in step.
 */
#include "ui/tabs/aprs_chat.h"

ChatModelo::ChatModelo(std::function<QString(qint64)> recortado, QObject* parent)
    : QAbstractListModel(parent), recortado_(std::move(recortado)) {}

int ChatModelo::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(filas_.size());
}

QVariant ChatModelo::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(filas_.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
        return filas_[std::size_t(index.row())];
    }
    return {};
}

void ChatModelo::agregar(const QString& texto) {
    if (int(filas_.size()) >= CAPACIDAD) {
        // Row 0 is the notice after the first trim and must survive. At 20000 rows the first trim
        // leaves 18000, plus notice and new row: 18002. The next removes rows 1 to 2000 and the
        // notice counts 4000.
        const int primera = recortadas_ > 0 ? 1 : 0;
        beginRemoveRows({}, primera, primera + BLOQUE - 1);
        filas_.erase(filas_.begin() + primera, filas_.begin() + primera + BLOQUE);
        endRemoveRows();
        recortadas_ += BLOQUE;
        if (primera == 0) {
            beginInsertRows({}, 0, 0);
            filas_.push_front(recortado_(recortadas_));
            endInsertRows();
        } else {
            filas_.front() = recortado_(recortadas_);
            emit dataChanged(index(0), index(0));
        }
    }
    const int fila = int(filas_.size());
    beginInsertRows({}, fila, fila);
    filas_.push_back(texto);
    endInsertRows();
}

QStringList ChatModelo::filas() const {
    return QStringList(filas_.begin(), filas_.end());
}
