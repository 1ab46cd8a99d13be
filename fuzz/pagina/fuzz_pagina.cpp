// Station pages and service answers come from web servers: any bytes must read without a
// fault, and what the child process reads back must be what the parser makes of the page
// here, in this process, with its own memory and a plain walk of the tree.
#include <gumbo.h>

#include <QString>
#include <optional>
#include <vector>

#include "comun.h"
#include "core/logbook/subidas.h"
#include "core/servicios/pagina.h"

namespace {

using fuzz::exigir;

struct Arbol {
    explicit Arbol(const QByteArray& html)
        : salida(gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(),
                                          std::size_t(html.size()))) {}
    ~Arbol() { gumbo_destroy_output(&kGumboDefaultOptions, salida); }
    Arbol(const Arbol&) = delete;
    Arbol& operator=(const Arbol&) = delete;
    GumboOutput* salida;
};

const GumboVector& hijos(const GumboNode* n) {
    return n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
}

// Depth first with a stack of its own; `visitar` false skips the children.
template <typename F>
void recorrer(const GumboNode* raiz, F visitar) {
    std::vector<const GumboNode*> pendientes{raiz};
    while (!pendientes.empty()) {
        const GumboNode* n = pendientes.back();
        pendientes.pop_back();
        if (!visitar(n)) continue;
        if (n->type == GUMBO_NODE_DOCUMENT || n->type == GUMBO_NODE_ELEMENT ||
            n->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector& h = hijos(n);
            for (unsigned i = h.length; i-- > 0;) {
                pendientes.push_back(static_cast<const GumboNode*>(h.data[i]));
            }
        }
    }
}

QString src_esperado(const Arbol& arbol) {
    QString src;
    bool hallado = false;
    recorrer(arbol.salida->root, [&](const GumboNode* n) {
        if (hallado || n->type != GUMBO_NODE_ELEMENT) return false;
        const GumboAttribute* id = gumbo_get_attribute(&n->v.element.attributes, "id");
        if (id && QByteArray(id->value) == "mypic") {
            hallado = true;
            const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, "src");
            if (a) src = QString::fromUtf8(a->value);
            return false;
        }
        return true;
    });
    return src;
}

QString texto_esperado(const Arbol& arbol) {
    QByteArray texto;
    recorrer(arbol.salida->document, [&](const GumboNode* n) {
        switch (n->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                texto += n->v.text.text;
                return false;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboTag t = n->v.element.tag;
                return t != GUMBO_TAG_SCRIPT && t != GUMBO_TAG_STYLE && t != GUMBO_TAG_TEMPLATE;
            }
            default:
                return n->type == GUMBO_NODE_DOCUMENT;
        }
    });
    return QString::fromUtf8(texto);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray html(reinterpret_cast<const char*>(data), qsizetype(size));
    const Arbol arbol(html);
    exigir(lookup::src_de_mypic(html) == src_esperado(arbol));
    const std::optional<QString> texto = logbook::texto_html(html);
    exigir(texto.has_value() && *texto == texto_esperado(arbol));
    return 0;
}
