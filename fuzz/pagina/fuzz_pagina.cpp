// Station pages come from a web server: any bytes must read without a fault, and the depth
// limit that keeps the parser from taking minutes must hold: the estimate it rests on never
// falls short of the parser's real nesting, whatever tricks the tags play.
#include <gumbo.h>

#include <vector>

#include "comun.h"
#include "core/servicios/pagina.h"

namespace {

using fuzz::exigir;

// The depth of the deepest element of the parsed page.
int profundidad(const QByteArray& html) {
    GumboOutput* salida =
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    int maxima = 0;
    std::vector<std::pair<const GumboNode*, int>> pendientes{{salida->root, 1}};
    while (!pendientes.empty()) {
        const auto [n, p] = pendientes.back();
        pendientes.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) continue;
        maxima = std::max(maxima, p);
        const GumboVector& hijos = n->v.element.children;
        for (unsigned i = 0; i < hijos.length; ++i) {
            pendientes.push_back({static_cast<const GumboNode*>(hijos.data[i]), p + 1});
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, salida);
    return maxima;
}

// The lowest limit the page passes.
int estimacion(const QByteArray& html) {
    int bajo = 0, alto = 1 << 12;
    while (bajo < alto) {
        const int medio = bajo + (alto - bajo) / 2;
        if (lookup::demasiado_profundo(html, medio)) {
            bajo = medio + 1;
        } else {
            alto = medio;
        }
    }
    return bajo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray html(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString src = lookup::src_de_mypic(html);
    // An entity is never longer than what it stands for; a NUL becomes U+FFFD (3 bytes).
    exigir(src.toUtf8().size() <= 3 * html.size());
    if (lookup::demasiado_profundo(html)) exigir(src.isEmpty());

    // A trick that fools the estimate pays off when repeated: the page over and over must
    // stay within what the estimate allows. Besides html and body and a few elements that
    // close their own kind, the parser adds at most two levels (tbody, tr) per counted one.
    // Deep pages that the limit refuses would only slow the search down.
    if (html.size() <= 1024) {
        const QByteArray repetida = html.repeated(16);
        const int e = estimacion(repetida);
        if (e <= 200) exigir(profundidad(repetida) <= 3 * e + 10);
    }
    return 0;
}
