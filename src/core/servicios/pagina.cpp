#include "core/servicios/pagina.h"

#include <cstring>

#include "core/html/recorrido.h"

namespace lookup {
namespace {

void escribir_src(const GumboOutput& arbol, html::Salida& salida) {
    // A template's content is no part of the page until a script puts it there.
    for (const GumboNode* n = arbol.root; n;
         n = html::siguiente(n, n->type != GUMBO_NODE_TEMPLATE)) {
        if (n->type != GUMBO_NODE_ELEMENT) continue;
        const GumboAttribute* id = gumbo_get_attribute(&n->v.element.attributes, "id");
        if (id && std::strcmp(id->value, "mypic") == 0) {
            if (const GumboAttribute* src = gumbo_get_attribute(&n->v.element.attributes, "src")) {
                salida.escribir(src->value);
            }
            return;
        }
    }
}

}  // namespace

QString src_de_mypic(const QByteArray& html, std::chrono::milliseconds limite) {
    return QString::fromUtf8(html::leer_aparte(html, &escribir_src, limite).value_or(QByteArray()));
}

}  // namespace lookup
