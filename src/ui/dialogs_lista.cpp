/*
 * Builds the list editor around an entry widget supplied by the caller. The add button and, for a
 * line edit, Return both lead to add(), which reads valor() and appends to the list widget. That
 * widget is the single store: the buttons change it directly and items() reads it back on request.
 */
#include "ui/dialogs_lista.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// None is a default button, so Return in the entry adds instead of closing.
QPushButton* boton(const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

}  // namespace

ListaDialog::ListaDialog(QWidget* parent, const QString& titulo, const lang::Textos& L,
                         const QStringList& items, QWidget* entrada)
    : QDialog(parent), entrada_(entrada), lista_(new QListWidget(this)) {
    setWindowTitle(titulo);
    lista_->addItems(items);

    // "\r\n" stands first so that a Windows line break becomes one space and not two: "A\r\nB"
    // gives "A B".
    static const QRegularExpression saltos(QStringLiteral("\r\n|\r|\n"));
    QString todos = L.BTN_LOG_DEL_ALL;
    todos.replace(saltos, QStringLiteral(" "));

    QPushButton* agregar = boton(L.BTN_LOG_ADD, this);
    QPushButton* quitar = boton(L.BTN_LOG_DEL, this);
    QPushButton* vaciar = boton(todos, this);
    QPushButton* aceptar = boton(L.MY_BTN_ACEPT, this);
    QPushButton* cancelar = boton(L.MY_BTN_CANCEL, this);
    connect(agregar, &QPushButton::clicked, this, &ListaDialog::add);
    connect(quitar, &QPushButton::clicked, this, &ListaDialog::quitar);
    connect(vaciar, &QPushButton::clicked, lista_, &QListWidget::clear);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(entrada_, 0, 0);
    // The list spans rows 1 to 5; row 3 has no button and takes the stretch, which pushes accept
    // and cancel to the bottom.
    grid->addWidget(lista_, 1, 0, 5, 1);
    grid->addWidget(agregar, 0, 1);
    grid->addWidget(quitar, 1, 1);
    grid->addWidget(vaciar, 2, 1);
    grid->addWidget(aceptar, 4, 1);
    grid->addWidget(cancelar, 5, 1);
    grid->setRowStretch(3, 1);

    if (auto* linea = qobject_cast<QLineEdit*>(entrada_)) {
        connect(linea, &QLineEdit::returnPressed, this, &ListaDialog::add);
    }
}

QString ListaDialog::valor() const {
    if (auto* linea = qobject_cast<QLineEdit*>(entrada_)) return linea->text().trimmed();
    if (auto* combo = qobject_cast<QComboBox*>(entrada_)) return combo->currentText().trimmed();
    return {};
}

void ListaDialog::add() {
    const QString v = valor();
    // Counted after trimming: " abc " has 3 and stays in the entry for correction, "abcd" has 4
    // and goes in.
    if (v.size() >= LARGO_MINIMO) {
        lista_->addItem(v);
        if (auto* linea = qobject_cast<QLineEdit*>(entrada_)) linea->clear();
    }
    entrada_->setFocus();
}

QStringList ListaDialog::items() const {
    QStringList textos;
    for (int i = 0; i < lista_->count(); ++i) {
        const QString t = lista_->item(i)->text();
        if (!textos.contains(t)) textos.append(t);
    }
    return textos;
}

void ListaDialog::quitar() {
    // Deleting an item also takes it out of its list widget.
    if (QListWidgetItem* item = lista_->currentItem()) delete item;
}
