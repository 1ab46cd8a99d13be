#pragma once
// Shows a longer read-only plain text (the alarm log, the online logbooks' replies) with
// one Accept button.
#include <QDialog>

#include "lang/textos.h"

class QPlainTextEdit;

class InfoDialog : public QDialog {
    Q_OBJECT
public:
    InfoDialog(QWidget* parent, const QString& titulo, const lang::Textos& L, const QString& texto);

    // Callers may replace its text later.
    QPlainTextEdit* mensaje() const { return mensaje_; }

private:
    QPlainTextEdit* mensaje_;
};
