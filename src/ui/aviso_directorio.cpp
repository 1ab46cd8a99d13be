/*
 * Keeps the set of documents already reported as unreadable, so that repeated failures give one
 * notice until a good read removes the document from the set.
 */
#include "ui/aviso_directorio.h"

#include "lang/formato.h"

AvisoDirectorio::AvisoDirectorio(const lang::Textos& L_, Avisar avisar, Direccion direccion)
    : L(L_), avisar_(std::move(avisar)), direccion_(std::move(direccion)) {}

void AvisoDirectorio::ilegible(DocumentoDirectorio documento) {
    // insert() reports false in second when the document was already there.
    if (!avisados_.insert(documento).second) return;
    avisar_(lang::formato(L.DIRECTORIO_ILEGIBLE, direccion_(documento)));
}

void AvisoDirectorio::legible(DocumentoDirectorio documento) {
    avisados_.erase(documento);
}

servicios::AlIlegible AvisoDirectorio::por_evento(Emit avisar) {
    return
        [avisar = std::move(avisar)](DocumentoDirectorio d) { avisar(ev::directorio_ilegible{d}); };
}
