#pragma once
// A few console lines a second at most: the lines beyond that in the same second are only
// counted, and the count is handed out once their second is over. One thread only.
#include <chrono>

namespace aprs {

class Cuota {
public:
    using Instante = std::chrono::steady_clock::time_point;
    static constexpr int POR_SEGUNDO = 5;

    explicit Cuota(int por_segundo = POR_SEGUNDO) : por_segundo_(por_segundo) {}

    // True when a line may be written now; otherwise it is counted.
    bool admitir(Instante ahora);
    // Lines left out since the last call, once their second is over; 0 before.
    int omitidos(Instante ahora);

private:
    void avanzar(Instante ahora);

    int por_segundo_;
    Instante inicio_{};
    int en_ventana_ = 0;
    int omitidos_ = 0;      // in the current second
    int por_informar_ = 0;  // in seconds already over
};

}  // namespace aprs
