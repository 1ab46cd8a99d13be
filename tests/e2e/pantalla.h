#pragma once
// An X display of its own (Xvfb) for a journey, with the two things done to it from
// outside: keys typed into a window (xdotool) and a picture of the whole screen.
#include <QProcess>
#include <QString>

namespace e2e {

class Pantalla {
public:
    // Starts Xvfb on a free display number; activa() tells whether it did.
    explicit Pantalla(const QString& tamano = QStringLiteral("1200x860"));
    ~Pantalla();
    Pantalla(const Pantalla&) = delete;
    Pantalla& operator=(const Pantalla&) = delete;

    bool activa() const { return !display_.isEmpty(); }
    QString display() const { return display_; }

    // Keys (xdotool names, e.g. "ctrl+Tab") to the first window whose title holds `titulo`.
    bool teclas(const QString& titulo, const QString& keys) const;
    // The window whose title holds `titulo` as PNG into `archivo`; false when the picture
    // could not be taken.
    bool captura(const QString& archivo, const QString& titulo) const;

    static bool hay_xdotool();

private:
    QProcess xvfb_;
    QString display_;
};

}  // namespace e2e
