// captura_pantalla FILE [X Y WIDTH HEIGHT]: the X screen of $DISPLAY, or that part of it,
// as a PNG file.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: captura_pantalla FILE.png [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    int r[4] = {0, 0, -1, -1};
    for (int i = 0; argc == 6 && i < 4; ++i) r[i] = QByteArray(argv[i + 2]).toInt();
    QScreen* pantalla = QGuiApplication::primaryScreen();
    const QPixmap imagen = pantalla ? pantalla->grabWindow(0, r[0], r[1], r[2], r[3]) : QPixmap();
    if (imagen.isNull() || !imagen.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "captura_pantalla: no picture of the screen\n");
        return 1;
    }
    return 0;
}
