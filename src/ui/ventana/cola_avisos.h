#pragma once
// The notices the window raises by itself (a new version, a failure reported by a worker,
// a port that would not open, an automatic connection without a room): one box at a
// time, each once the one before it is closed, in the order they were asked for. Asking
// never waits for the box, so nothing that follows (the automatic connection, the room
// list) waits behind one.
#include <QObject>
#include <deque>
#include <functional>

class ColaAvisos : public QObject {
public:
    explicit ColaAvisos(QObject* parent);

    // `mostrar` shows its box and returns once the box is closed; it runs from the event
    // loop, after every notice asked for before it.
    void avisar(std::function<void()> mostrar);

    bool mostrando() const { return mostrando_; }
    int pendientes() const { return static_cast<int>(cola_.size()); }

private:
    void pedir();
    void siguiente();

    std::deque<std::function<void()>> cola_;
    bool mostrando_ = false;
    bool pedido_ = false;
};
