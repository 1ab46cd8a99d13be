#pragma once
// SIGTERM and SIGINT close the main window the ordinary way (saving the layout, logging
// out, releasing the radio) instead of killing the process mid-transmission.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class CierrePorSenal : public QObject {
public:
    explicit CierrePorSenal(std::function<void()> cerrar, QObject* parent = nullptr);
    ~CierrePorSenal() override;

private:
    std::function<void()> cerrar_;
    std::unique_ptr<QSocketNotifier> aviso_;
};
