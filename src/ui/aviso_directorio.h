#pragma once
// Tells the operator when a directory document (rooms, stations online, activity, cluster
// spots) answers something unreadable: once, not at every poll; told again only after
// that document has read well in between.
#include <QString>
#include <functional>
#include <set>

#include "core/events.h"
#include "core/servicios/servicios.h"
#include "lang/textos.h"

class AvisoDirectorio {
public:
    // `avisar` shows a notice (the window's red toast); `direccion` names the document's
    // address for the notice.
    using Avisar = std::function<void(const QString& texto)>;
    using Direccion = std::function<QString(DocumentoDirectorio)>;
    AvisoDirectorio(const lang::Textos& L, Avisar avisar, Direccion direccion);

    void ilegible(DocumentoDirectorio documento);
    void legible(DocumentoDirectorio documento);

    // For the fetches: raises `directorio_ilegible` through `avisar` from the worker.
    static servicios::AlIlegible por_evento(Emit avisar);

private:
    const lang::Textos& L;
    Avisar avisar_;
    Direccion direccion_;
    std::set<DocumentoDirectorio> avisados_;
};
