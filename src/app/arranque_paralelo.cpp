#include "app/arranque_paralelo.h"

#include <QDir>
#include <system_error>
#ifdef DRAVIK_BUS_DE_SESION
#include <QDBusConnection>
#endif

#include "core/concursos/concursos.h"
#include "core/core.h"
#include "core/logbook/logbook.h"

std::future<QString> arrancar_en_paralelo() {
    // Where no thread can be had, the work is done when it is waited for.
    return std::async(std::launch::async | std::launch::deferred, []() -> QString {
        // Both live in the one database file.
        QDir().mkpath(QDir(core::BASE_DIR()).filePath(QStringLiteral("DATABASE")));
        if (auto r = logbook::crear(); !r) return r.error().texto();
        if (auto c = concursos::crear(); !c) return c.error().texto();
        return {};
    });
}

std::future<void> conectar_bus_en_paralelo() {
#ifdef DRAVIK_BUS_DE_SESION
    try {
        // Qt keeps the connection, connected or not, for whoever asks next.
        return std::async(std::launch::async, [] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
        // No thread to be had: the bridge connects when it first asks, as it would anyway.
    }
#endif
    return {};
}
