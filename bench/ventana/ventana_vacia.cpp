// The yardstick for start-up: a bare Qt window, nothing in it, shown.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget ventana;
    ventana.resize(800, 600);
    ventana.show();
    return app.exec();
}
