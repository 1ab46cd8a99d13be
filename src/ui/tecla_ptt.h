#pragma once
// Push-to-talk by the Control key: only a press and release of Control alone counts. A
// Control used with another key (Ctrl+A in a text field), a button or the wheel never
// does, so a shortcut can never key the transmitter.
class QEvent;
class QObject;

class TeclaPtt {
public:
    // Fed every event of the application; true when this one completes a lone Control
    // press. Only the window object's copy of a key event counts (the focused widget gets
    // the same key again).
    bool procesar(QObject* obj, QEvent* event);

private:
    bool armada_ = false;
};
