#pragma once
// The repeat filter for numbered messages: a message is a repeat when the same (source,
// number, text) was accepted less than `ventana` ago. Entries leave in the order they came,
// as they age or when `capacidad` is reached, so each message costs constant time on
// average and memory stays bounded however many arrive. One thread only.
#include <QHash>
#include <QString>
#include <chrono>
#include <cstddef>
#include <deque>

namespace aprs {

class Repetidos {
public:
    using Instante = std::chrono::system_clock::time_point;
    // Far more than a station receives in ten minutes; reached only under a flood.
    static constexpr std::size_t CAPACIDAD = 4096;

    explicit Repetidos(std::chrono::seconds ventana, std::size_t capacidad = CAPACIDAD)
        : ventana_(ventana), capacidad_(capacidad) {}

    // True for a repeat; otherwise the message is accepted and `ahora` stored for it.
    bool repetido(const QString& origen, const QString& numero, const QString& texto,
                  Instante ahora);
    std::size_t size() const { return vistos_.size(); }

private:
    struct Llegada {
        QString llave;
        Instante cuando;
    };
    void quitar_primero();

    std::chrono::seconds ventana_;
    std::size_t capacidad_;
    QHash<QString, Instante> vistos_;
    // Accepted messages in arrival order; an entry whose time no longer matches the map
    // was accepted again later and is skipped.
    std::deque<Llegada> orden_;
};

}  // namespace aprs
