#pragma once
// The main window: owns the long-lived objects and shows the tabs.
#include <QMainWindow>

#include "lang/textos.h"

class Config;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Config& cfg, const lang::Textos& L, QWidget* parent = nullptr);

private:
    Config& cfg;
    const lang::Textos& L;
};
