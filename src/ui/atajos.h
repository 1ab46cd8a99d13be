#pragma once
// The window's keyboard shortcuts, the same in every language (the About tab lists them):
// Alt+1 to Alt+7 the tabs, F2 connect or disconnect, F3 the room list, F4 mute, F5 start
// or stop recording, F6 the APRS chat, F7 a new contact, F8 the transmit button. None of
// them transmits: only the transmit button and the Ctrl key do.
#include <QObject>
#include <functional>

class QWidget;

class Atajos : public QObject {
    Q_OBJECT
public:
    struct Servicios {
        std::function<void(int indice)> pestana;
        std::function<void()> conectar;
        std::function<void()> salas;
        std::function<void()> mute;
        std::function<void()> grabar;
        std::function<void()> chat_aprs;
        std::function<void()> contacto;
        std::function<void()> transmit;
    };
    static constexpr int PESTANAS = 7;

    Atajos(QWidget* ventana, Servicios servicios);

private:
    Servicios s_;
};
