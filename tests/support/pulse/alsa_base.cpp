/*
 * Filters the system's ALSA configuration line by line, dropping one "@hooks" block and keeping
 * the rest in order.
 */
#include "support/pulse/alsa_base.h"

#include <QFile>
#include <QStringList>

namespace pulse_prueba {

QString alsa_base() {
    QFile f(QStringLiteral("/usr/share/alsa/alsa.conf"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QStringList salida;
    bool dentro = false, quitado = false;
    for (const QString& l : lineas) {
        if (!quitado && !dentro && l.startsWith(QLatin1String("@hooks"))) {
            dentro = true;
            continue;
        }
        // The block ends at a line that is exactly "]". If none comes, quitado stays false and the
        // result is empty.
        if (dentro) {
            if (l == QLatin1String("]")) {
                dentro = false;
                quitado = true;
            }
            continue;
        }
        salida << l;
    }
    return quitado ? salida.join(QLatin1Char('\n')) : QString();
}

}  // namespace pulse_prueba
