#pragma once
// The real dravik_qt started as an operator would, on a data folder of its own, on a
// virtual display, pointed at the simulated network, playing into ALSA file devices.
#include <QMap>
#include <QProcess>
#include <QString>

namespace e2e {

class Programa {
public:
    // `entorno`: the DRAVIK_* variables of the network; the data folder is `carpeta`,
    // whose default.out receives what the program plays.
    Programa(QString carpeta, QMap<QString, QString> entorno, QString display);
    ~Programa();  // kills a program still running

    bool iniciar();
    bool corriendo() const;
    // Closes it as the desktop would (SIGTERM); the time it took in ms, -1 when it did not
    // end within `limite_ms`.
    qint64 cerrar(int limite_ms = 20000);
    int codigo() const { return p_.exitCode(); }
    // The end of what it wrote on its error output.
    QString errores() const;

    QString sonido() const;  // the file of the default playback device

private:
    QString carpeta_;
    QMap<QString, QString> entorno_;
    QString display_;
    QProcess p_;
};

}  // namespace e2e
