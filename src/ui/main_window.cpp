#include "ui/main_window.h"

#include "core/config.h"
#include "core/core.h"

MainWindow::MainWindow(Config& cfg, const lang::Textos& L, QWidget* parent)
    : QMainWindow(parent), cfg(cfg), L(L) {
    setWindowTitle(L.TITULO_APP + QStringLiteral(" Version ") +
                   QString::fromLatin1(core::APP_VERSION) + L.AUTOR);
    resize(900, 640);
}
