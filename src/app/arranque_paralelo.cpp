#include "app/arranque_paralelo.h"

#include <QDir>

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
