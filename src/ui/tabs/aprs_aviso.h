#pragma once
// The window's signs of APRS messages that arrived while another tab was shown: a toast,
// the count in the tab's label, and a blinking status-bar button naming the last sender.
// The window clears them when the APRS tab is opened, by the tab bar or by that button.
#include <QObject>
#include <QString>
#include <functional>

class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

class AvisoAprs : public QObject {
    Q_OBJECT
public:
    struct Partes {
        QTabWidget* tabs;
        QWidget* pestana;     // the APRS tab
        QPushButton* boton;   // the status-bar notice
        QTimer* parpadeo;     // its blink timer
        std::function<void(const QString& texto)> toast;
        QString texto_popup;  // APRS_POPUP
    };
    explicit AvisoAprs(Partes partes, QObject* parent = nullptr);

    // A received message: signs only when the APRS tab is not the current one.
    void recibido(const QString& from_call, const QString& mensaje);
    // The count back to 0, the label to "APRS", the button hidden and still.
    void limpiar();
    int nuevos() const { return aprs_nuevos_; }

private:
    Partes p_;
    int aprs_nuevos_ = 0;
};
