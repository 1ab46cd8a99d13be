/*
 * Runs a private X server as a child process and drives the windows on it through short-lived
 * helper programs. When the server reports no display number the name stays empty, and teclas and
 * captura then return false before starting anything. Both go through correr, which points the
 * helper at this display and reduces its outcome to an exit code. captura needs two helpers in
 * turn: xdotool gives the window's rectangle, and captura_pantalla, taken from the current
 * directory, makes the picture from it.
 */
#include "pantalla.h"

#include <QDir>
#include <QStandardPaths>

namespace e2e {

Pantalla::Pantalla(const QString& tamano) {
    // -displayfd picks a free display and writes its number on the given descriptor.
    xvfb_.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), tamano + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
    if (!xvfb_.waitForStarted(10000)) return;
    // The number may arrive in pieces, so reading goes on until the newline; the 20 s apply to
    // each wait, not to the whole loop.
    QByteArray salida;
    while (!salida.contains('\n') && xvfb_.waitForReadyRead(20000)) salida += xvfb_.readAll();
    const QByteArray numero = salida.trimmed();
    // "99\n" becomes ":99"; with nothing read, display_ stays empty and activa() is false.
    if (!numero.isEmpty()) display_ = QLatin1Char(':') + QString::fromLatin1(numero);
}

Pantalla::~Pantalla() {
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
    xvfb_.waitForFinished(5000);
}

bool Pantalla::hay_xdotool() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

static int correr(const QString& programa, const QStringList& args, const QString& display,
                  QByteArray* salida = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.start(programa, args);
    // Also false when the program could not be started, so a missing helper gives -1 like one that
    // hangs.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (salida) *salida = p.readAllStandardOutput();
    // The exit code means nothing after a crash, so a crash gives -1 too.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool Pantalla::teclas(const QString& titulo, const QString& keys) const {
    if (!activa()) return false;
    // One chained call: windowfocus acts on the window that search found, and --sync holds the
    // keys back until it has the focus.
    return correr(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"),
                   QStringLiteral("--name"), titulo, QStringLiteral("windowfocus"),
                   QStringLiteral("--sync"), QStringLiteral("key"), QStringLiteral("--delay"),
                   QStringLiteral("50"), keys},
                  display_) == 0;
}

bool Pantalla::captura(const QString& archivo, const QString& titulo) const {
    if (!activa()) return false;
    // X=.. Y=.. WIDTH=.. HEIGHT=.. lines of the window's place on the screen.
    QByteArray lugar;
    if (correr(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"),
                QStringLiteral("--name"), titulo, QStringLiteral("getwindowgeometry"),
                QStringLiteral("--shell")},
               display_, &lugar) != 0) {
        return false;
    }
    QStringList rectangulo;
    // The outer loop fixes the order the helper receives, x, y, width, height, whatever order the
    // lines came in; "X=10" adds "10".
    for (const char* clave : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
        for (const QByteArray& linea : lugar.split('\n'))
            if (linea.startsWith(clave))
                rectangulo << QString::fromLatin1(linea.mid(qstrlen(clave)));
    }
    if (rectangulo.size() != 4) return false;
    const QString programa = QDir::current().filePath(QStringLiteral("captura_pantalla"));
    return correr(programa, QStringList{archivo} + rectangulo, display_) == 0;
}

}  // namespace e2e
