#pragma once
// Edits an ordered list of short texts (the watch list, the scan list). The caller gives
// the entry widget, a QLineEdit or a QComboBox, and reads items() when it was accepted.
#include <QDialog>
#include <QStringList>

#include "lang/textos.h"

class QListWidget;

class ListaDialog : public QDialog {
    Q_OBJECT
public:
    // Takes `entrada` over as a child.
    ListaDialog(QWidget* parent, const QString& titulo, const lang::Textos& L,
                const QStringList& items, QWidget* entrada);

    // The entry's text without surrounding blanks.
    QString valor() const;
    // Appends valor() when it is longer than three characters; a line edit is then
    // cleared. The entry gets the focus back in every case.
    void add();
    // The list from top to bottom, each text once, at its first place.
    QStringList items() const;

    QWidget* entrada() const { return entrada_; }
    QListWidget* lista() const { return lista_; }

    static constexpr int LARGO_MINIMO = 4;

private:
    void quitar();

    QWidget* entrada_;
    QListWidget* lista_;
};
