#pragma once
// The window's signs of APRS messages that arrived while another tab was shown: a toast,
// the count in the tab's label, and a blinking status-bar button naming the last sender.
// The window clears them when the APRS tab is opened, by the tab bar or by that button.
// Messages that come close together make one toast and one change of the label, for the
// last of them, at most every AGRUPAR_MS: a burst costs the window no more than one.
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
        QWidget* pestana;    // the APRS tab
        QPushButton* boton;  // the status-bar notice
        QTimer* parpadeo;    // its blink timer
        std::function<void(const QString& texto)> toast;
        QString texto_popup;  // APRS_POPUP
    };
    static constexpr int AGRUPAR_MS = 250;

    explicit AvisoAprs(Partes partes, QObject* parent = nullptr);

    // A received message: signs only when the APRS tab is not the current one; shown by
    // the next turn of the grouping timer.
    void recibido(const QString& from_call, const QString& mensaje);
    // The count back to 0, the label to "APRS", the button hidden and still.
    void limpiar();
    int nuevos() const { return aprs_nuevos_; }

private:
    void mostrar();

    Partes p_;
    int aprs_nuevos_ = 0;
    QTimer* agrupar_;
    bool pendiente_ = false;  // a message the signs do not show yet
    QString ultimo_origen_;
    QString ultimo_mensaje_;
};
