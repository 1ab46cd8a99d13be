#pragma once
// A label that looks like a seven-segment display: behind its text it paints the same text
// with every digit turned into "8", faintly, so the unlit segments show.
#include <QLabel>

class LCD : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The unlit copy of `texto`: digits become "8", anything else stays.
    static QString apagado(const QString& texto);

protected:
    void paintEvent(QPaintEvent* event) override;
};
