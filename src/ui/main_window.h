#pragma once
// The main window: owns the long-lived objects and shows the tabs.
#include <QMainWindow>

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
