#pragma once
// The station's link to a room: connecting to the room picked on the main tab (or to the
// automatic one), and moving to another while connected.
#include <QString>
#include <functional>

class DravikClient;
class MainTab;

class EnlaceSala {
public:
    struct Servicios {
        std::function<QString()> sala_automatica;
        // No room is picked: the operator is told. `en_cola` when nobody asked just now
        // (the automatic connection): then it waits behind any box still open.
        std::function<void(bool en_cola)> sin_sala;
        // Fetches who is on line now, after a room change.
        std::function<void()> pedir_whois;
    };

    EnlaceSala(DravikClient& cliente, MainTab& main, Servicios s);

    // The connect button: connects to the room picked, or disconnects.
    void conectar();
    void auto_conectar();
    void cambiar_sala(const QString& sala);
    // A room picked elsewhere (the Monitor tab), while connected.
    void ir_a_sala(const QString& sala);

private:
    DravikClient& cliente_;
    MainTab& main_;
    Servicios s_;
};
