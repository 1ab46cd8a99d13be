#include "app/arranque_paralelo.h"

#include <fontconfig/fontconfig.h>

#include <QDir>

#include "core/concursos/concursos.h"
#include "core/core.h"
#include "core/logbook/logbook.h"

namespace {

// The logbook and contest tables live in one database file.
QString crear_tablas() {
    QDir().mkpath(QDir(core::BASE_DIR()).filePath(QStringLiteral("DATABASE")));
    if (auto r = logbook::crear(); !r) return r.error().texto();
    if (auto c = concursos::crear(); !c) return c.error().texto();
    return {};
}

}  // namespace

std::future<QString> arrancar_en_paralelo() {
    // Where no thread can be had, the work is done when it is waited for.
    return std::async(std::launch::async | std::launch::deferred, [] {
        // Qt's own FcInit, at its first text, then finds the configuration loaded; were
        // this one to fail, Qt's meets the same failure and reports it.
        FcInit();
        return crear_tablas();
    });
}
