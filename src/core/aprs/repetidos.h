#pragma once
// The repeat filter for numbered messages: a message is a repeat when the same (source,
// number, text) was accepted less than `ventana` ago. Older entries are dropped as time
// goes by, so the filter stays small over a long run. One thread only.
#include <QString>
#include <chrono>
#include <map>
#include <tuple>

namespace aprs {

class Repetidos {
public:
    using Instante = std::chrono::system_clock::time_point;

    explicit Repetidos(std::chrono::seconds ventana) : ventana_(ventana) {}

    // True for a repeat; otherwise the message is accepted and `ahora` stored for it.
    bool repetido(const QString& origen, const QString& numero, const QString& texto,
                  Instante ahora);
    std::size_t size() const { return vistos_.size(); }

private:
    std::chrono::seconds ventana_;
    std::map<std::tuple<QString, QString, QString>, Instante> vistos_;
};

}  // namespace aprs
