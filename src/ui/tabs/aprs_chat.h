#pragma once
// The rows of the APRS chat, for a list view: appending one costs the same however long
// the chat is. The oldest rows go in blocks once CAPACIDAD is reached, and the first row
// then says how many went, so a flood cannot take the memory and nothing goes unsaid.
#include <QAbstractListModel>
#include <QString>
#include <deque>
#include <functional>

class ChatModelo : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int CAPACIDAD = 20000;
    static constexpr int BLOQUE = 2000;  // rows removed at once at the limit

    // `recortado(n)`: the text of the first row once n rows were removed.
    explicit ChatModelo(std::function<QString(qint64)> recortado, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void agregar(const QString& texto);
    // Every row, the first one included.
    QStringList filas() const;
    qint64 recortadas() const { return recortadas_; }

private:
    std::function<QString(qint64)> recortado_;
    std::deque<QString> filas_;
    qint64 recortadas_ = 0;  // when not 0, the first row says so
};
