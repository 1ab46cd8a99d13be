#include "ui/main_window.h"

#include "core/core.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Vazadev DRAVIK Version %1").arg(core::APP_VERSION));
    resize(900, 640);
}
