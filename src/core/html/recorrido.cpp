/*
 * Steps through a Gumbo tree by the nodes' own links: to the first child when entering, otherwise
 * to the next sibling of the node or of its nearest ancestor that has one.
 */
#include "core/html/recorrido.h"

namespace html {
namespace {

const GumboVector* hijos(const GumboNode* n) {
    switch (n->type) {
        case GUMBO_NODE_DOCUMENT:
            return &n->v.document.children;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            return &n->v.element.children;
        default:
            return nullptr;
    }
}

}  // namespace

const GumboNode* siguiente(const GumboNode* n, bool entrar) {
    if (entrar) {
        const GumboVector* h = hijos(n);
        if (h && h->length > 0) return static_cast<const GumboNode*>(h->data[0]);
    }
    for (; n->parent; n = n->parent) {
        const GumboVector* hermanos = hijos(n->parent);
        // For the last of 3 siblings this is 3, not below the length, so the climb continues.
        const unsigned i = unsigned(n->index_within_parent) + 1;
        if (i < hermanos->length) return static_cast<const GumboNode*>(hermanos->data[i]);
    }
    return nullptr;
}

}  // namespace html
