#pragma once
// The transmit console under the tabs: the level meter, the RX/TX clock, and the transmit,
// mute and AGC buttons. It shows the channel's state; the voice client does the work.
#include <QFrame>
#include <QString>
#include <atomic>
#include <functional>
#include <utility>

#include "core/dravik/buffer_voz.h"

namespace ev {
struct estado;
}
namespace lang {
struct Textos;
}
class Config;
class LCD;
class QPushButton;
class QTimer;
class Vumetro;

class Consola : public QFrame {
public:
    struct Servicios {
        std::function<std::pair<int, int>()> leer_nivel;  // rms and peak, read at the meter's pace
        std::function<void()> ptt_toggle;
        std::function<bool()> conectado;
        // A settings save failed: the operator is told so.
        std::function<void(const QString& texto)> fallo;
        // Said before the button takes its new name, so a screen reader hears the news first.
        std::function<void(int estado, const QString& callsign)> anunciar_canal;
        // The receive buffer's figures, for the meter's tooltip.
        std::function<voz::Cifras()> cifras_voz;
    };

    // `silencio` is the client's mute flag, which the receive path reads.
    Consola(Config& cfg, const lang::Textos& L, std::atomic<bool>& silencio, Servicios s,
            QWidget* parent = nullptr);

    // The channel turned idle, RX or TX: the button's text and colour, and the clock anew.
    void cambio_estado(const ev::estado& e);
    void conexion(bool conectado);
    void poner_call(const QString& my_call);
    // Seconds heard in RX, left before the time-out in TX; called each second.
    void reloj();
    void mute();
    void enfocar_transmit();

    Vumetro* medidor() const { return vumetro_; }
    bool medidor_en_marcha() const;

private:
    void agc();

    Config& cfg_;
    const lang::Textos& L;
    std::atomic<bool>& silencio_;
    Servicios s_;
    int estado_;
    double inicio_;  // s since the epoch, when the channel took its state

    Vumetro* vumetro_ = nullptr;
    LCD* contador_ = nullptr;
    QPushButton* transmit_ = nullptr;
    QPushButton* mute_ = nullptr;
    QPushButton* agc_ = nullptr;
    QTimer* timer_medidor_ = nullptr;
};
