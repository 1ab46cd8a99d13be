#include "core/servicios/pagina.h"

#include <gumbo.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lookup {
namespace {

using Nombre = std::string_view;

bool en(Nombre n, std::span<const Nombre> lista) {
    return std::find(lista.begin(), lista.end(), n) != lista.end();
}
bool en(Nombre n, std::initializer_list<Nombre> lista) {
    return en(n, std::span<const Nombre>(lista.begin(), lista.size()));
}

// What the parser's tree construction makes of an element, as bits.
enum Clase : unsigned {
    VACIO = 1,           // holds nothing
    ESPECIAL = 1 << 1,   // an end tag of an ordinary element never closes past it
    LIMITE = 1 << 2,     // an end tag of a special element stops looking here
    FORMATO = 1 << 3,    // opened again after an outer end tag closed it
    MARCA = 1 << 4,      // closing it forgets the formatting elements opened inside
    SALE = 1 << 5,       // its start tag leaves svg and math content
    CRUDO = 1 << 6,      // its content is text up to its own end tag
    UNICO = 1 << 7,      // html, head and body are kept once, whatever the tags say
    EXTRANJERO = 1 << 8, // svg and math
    BOTON = 1 << 9,      // also stops a search for p
    TABLA = 1 << 10,     // stops a search for table parts
    LISTA = 1 << 11,     // ol and ul stop a search for li
    PASABLE = 1 << 12,   // special, yet an implied end of li, dt or dd closes across it
};

unsigned clase(Nombre n) {
    unsigned c = 0;
    if (en(n, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "hr", "image", "img",
               "input", "keygen", "link", "meta", "param", "source", "track", "wbr"})) {
        c |= VACIO | ESPECIAL;
    }
    if (en(n, {"address",  "applet",   "article", "aside",  "blockquote", "body",   "button",
               "caption",  "center",   "colgroup", "dd",    "details",    "dir",    "div",
               "dl",       "dt",       "fieldset", "figcaption", "figure", "footer", "form",
               "frame",    "frameset", "h1",      "h2",     "h3",         "h4",     "h5",
               "h6",       "head",     "header",  "hgroup", "html",       "iframe", "li",
               "listing",  "main",     "marquee", "menu",   "nav",        "noembed", "noframes",
               "noscript", "object",   "ol",      "p",      "plaintext",  "pre",    "script",
               "section",  "select",   "style",   "summary", "table",     "tbody",  "td",
               "template", "textarea", "tfoot",   "th",     "thead",      "title",  "tr",
               "ul",       "xmp",      "svg",     "math"})) {
        c |= ESPECIAL;
    }
    if (en(n, {"applet", "caption", "html", "table", "td", "th", "marquee", "object",
               "template"})) {
        c |= LIMITE | BOTON;
    }
    if (en(n, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike",
               "strong", "tt", "u"})) {
        c |= FORMATO;
    }
    if (en(n, {"td", "th", "caption", "applet", "object", "marquee", "template"})) c |= MARCA;
    if (en(n, {"b",       "big",  "blockquote", "body", "br",     "center", "code",   "dd",
               "div",     "dl",   "dt",         "em",   "embed",  "font",   "h1",     "h2",
               "h3",      "h4",   "h5",         "h6",   "head",   "hr",     "i",      "img",
               "li",      "listing", "menu",    "meta", "nobr",   "ol",     "p",      "pre",
               "ruby",    "s",    "small",      "span", "strong", "strike", "sub",    "sup",
               "table",   "tt",   "u",          "ul",   "var"})) {
        c |= SALE;
    }
    if (en(n, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"})) {
        c |= CRUDO;
    }
    if (en(n, {"html", "head", "body"})) c |= UNICO;
    if (en(n, {"svg", "math"})) c |= EXTRANJERO | BOTON;
    if (n == "button") c |= BOTON;
    if (en(n, {"table", "html", "template"})) c |= TABLA;
    if (en(n, {"ol", "ul"})) c |= LISTA;
    if (en(n, {"address", "div", "p"})) c |= PASABLE;
    return c;
}

// What a search for an open element may cross: a mask of classes that stop it, and the
// classes among those that let it through all the same.
struct Cruce {
    unsigned para;
    unsigned salvo = 0;
    bool deja(unsigned c) const { return !(c & para) || (c & salvo); }
};

constexpr Cruce EN_TABLA{TABLA}, EN_LISTA{ESPECIAL, PASABLE}, EN_BOTON{BOTON},
    EN_AMBITO{LIMITE}, ORDINARIO{ESPECIAL}, NADA{~0u};

// A start tag that closes an open element of its kind first: which kinds, and what lies
// between that the parser closes as well.
struct Cierre {
    std::span<const Nombre> cierra;
    Cruce cruce;
};

constexpr Nombre P[] = {"p"}, LI[] = {"li"}, DT[] = {"dt", "dd"}, CELDA[] = {"td", "th"},
                 FILA[] = {"tr"}, CUERPO[] = {"thead", "tbody", "tfoot"}, OPCION[] = {"option"};

std::optional<Cierre> cierre_al_abrir(Nombre n) {
    if (n == "p") return Cierre{P, EN_BOTON};
    if (n == "li") return Cierre{LI, EN_LISTA};
    if (n == "dt" || n == "dd") return Cierre{DT, EN_LISTA};
    if (n == "td" || n == "th") return Cierre{CELDA, EN_TABLA};
    if (n == "tr") return Cierre{FILA, EN_TABLA};
    if (en(n, CUERPO)) return Cierre{CUERPO, EN_TABLA};
    if (n == "option" || n == "optgroup") return Cierre{OPCION, NADA};
    return std::nullopt;
}

// An estimate, from above, of how deep the parser nests the page: a small model of its
// tree construction over the tags as its tokenizer reads them. Each tag costs at most one
// walk down the open elements, and the walk stops where the parser's would.
class Estimador {
public:
    explicit Estimador(int maxima) : maxima_(maxima) {}
    // False once the estimate passed the limit.
    bool abrir(Nombre n, unsigned c, bool autocerrada);
    void cerrar(Nombre n, unsigned c);
    bool extranjero() const { return extranjeros_ > 0; }

private:
    struct Abierto {
        std::string nombre;
        unsigned clase;
        int reabribles;  // reabribles_ when it was opened
    };
    // Index of the nearest open element named in `nombres` that the search reaches, or -1.
    long buscar(std::span<const Nombre> nombres, Cruce cruce) const;
    void cerrar_hasta(size_t i);

    int maxima_;
    std::vector<Abierto> pila_;
    std::map<std::string, int, std::less<>> cuantos_;  // open elements by name
    int reabribles_ = 0;   // formatting elements closed by outer end tags
    int extranjeros_ = 0;  // open svg and math elements
};

long Estimador::buscar(std::span<const Nombre> nombres, Cruce cruce) const {
    const bool alguno = std::any_of(nombres.begin(), nombres.end(), [&](Nombre n) {
        const auto it = cuantos_.find(n);
        return it != cuantos_.end() && it->second > 0;
    });
    if (!alguno) return -1;
    for (size_t i = pila_.size(); i-- > 0;) {
        if (en(pila_[i].nombre, nombres)) return long(i);
        if (!cruce.deja(pila_[i].clase)) return -1;
    }
    return -1;
}

void Estimador::cerrar_hasta(size_t i) {
    while (pila_.size() > i) {
        const Abierto a = std::move(pila_.back());
        pila_.pop_back();
        --cuantos_.find(a.nombre)->second;
        if (a.clase & EXTRANJERO) --extranjeros_;
        if (a.clase & MARCA) {
            reabribles_ = a.reabribles;
        } else if (pila_.size() > i && (a.clase & FORMATO)) {
            ++reabribles_;
        }
    }
}

bool Estimador::abrir(Nombre n, unsigned c, bool autocerrada) {
    if (extranjero() && !(c & SALE)) {
        if (autocerrada) return true;
    } else {
        if (c & (VACIO | UNICO)) return true;
        if (const auto cierre = cierre_al_abrir(n)) {
            if (const long i = buscar(cierre->cierra, cierre->cruce); i >= 0) {
                cerrar_hasta(size_t(i));
            }
        }
    }
    pila_.push_back({std::string(n), c, reabribles_});
    ++cuantos_[pila_.back().nombre];
    if (c & EXTRANJERO) ++extranjeros_;
    return int(pila_.size()) + reabribles_ <= maxima_;
}

void Estimador::cerrar(Nombre n, unsigned c) {
    if (c & UNICO) return;  // the parser keeps them open
    if (c & FORMATO) {
        // An element closed across a special one is cloned, not dropped: same depth.
        const long i = buscar({&n, 1}, EN_AMBITO);
        if (i < 0) {
            reabribles_ = std::max(0, reabribles_ - 1);
            return;
        }
        for (size_t k = size_t(i) + 1; k < pila_.size(); ++k) {
            if (pila_[k].clase & ESPECIAL) return;
        }
        cerrar_hasta(size_t(i));
        return;
    }
    Cruce cruce = ORDINARIO;
    if (n == "p") {
        cruce = EN_BOTON;
    } else if (n == "li") {
        cruce = Cruce{BOTON | LISTA};
    } else if (en(n, {"td", "th", "tr", "thead", "tbody", "tfoot", "table"})) {
        cruce = EN_TABLA;
    } else if (c & ESPECIAL) {
        cruce = EN_AMBITO;
    }
    if (const long i = buscar({&n, 1}, cruce); i >= 0) cerrar_hasta(size_t(i));
}

bool letra(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool blanco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Past the first `marca` at or after `p`, or the end.
const char* pasar(const char* p, const char* fin, std::string_view marca) {
    const char* q = std::search(p, fin, marca.begin(), marca.end());
    return q == fin ? fin : q + marca.size();
}

// Past the end tag of a raw text element, matched without case as the tokenizer does.
const char* pasar_texto_crudo(const char* p, const char* fin, Nombre nombre) {
    for (; (p = std::find(p, fin, '<')) != fin; ++p) {
        if (fin - p < 2 + long(nombre.size()) || p[1] != '/') continue;
        const char* q = p + 2;
        const bool igual = std::equal(nombre.begin(), nombre.end(), q, [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
        });
        q += nombre.size();
        if (igual && (q == fin || blanco(*q) || *q == '/' || *q == '>')) return pasar(q, fin, ">");
    }
    return fin;
}

// Past the attributes of a tag and its ">"; whether it ended in "/>". Nothing when the
// page ends inside the tag (the tokenizer then drops it).
std::optional<std::pair<const char*, bool>> pasar_atributos(const char* p, const char* fin) {
    while (p != fin) {
        if (*p == '>') return std::pair{p + 1, false};
        if (*p == '/' && p + 1 != fin && p[1] == '>') return std::pair{p + 2, true};
        if (*p == '=') {
            ++p;
            while (p != fin && blanco(*p)) ++p;
            if (p != fin && (*p == '"' || *p == '\'')) {
                p = std::find(p + 1, fin, *p);
                if (p == fin) return std::nullopt;
                ++p;
            } else {
                while (p != fin && !blanco(*p) && *p != '>') ++p;
            }
            continue;
        }
        ++p;
    }
    return std::nullopt;
}

}  // namespace

bool demasiado_profundo(const QByteArray& html, int maxima) {
    const char* p = html.constData();
    const char* fin = p + html.size();
    Estimador estimador(maxima);
    while ((p = std::find(p, fin, '<')) != fin) {
        ++p;
        if (p == fin) break;
        if (*p == '!') {
            // A comment ends at "-->" or "--!>", and "<!-->" and "<!--->" are whole ones;
            // any other "<!" runs to the next ">".
            if (fin - p >= 3 && p[1] == '-' && p[2] == '-') {
                p += 3;
                if (p != fin && *p == '>') {
                    ++p;
                } else if (fin - p >= 2 && p[0] == '-' && p[1] == '>') {
                    p += 2;
                } else {
                    p = std::min(pasar(p, fin, "-->"), pasar(p, fin, "--!>"));
                }
            } else {
                p = pasar(p, fin, ">");
            }
            continue;
        }
        if (*p == '?') {
            p = pasar(p, fin, ">");
            continue;
        }
        const bool cierre = *p == '/';
        if (cierre) ++p;
        if (p == fin) break;
        if (!letra(*p)) {
            if (cierre) p = pasar(p, fin, ">");  // "</" and no name: a bogus comment
            continue;
        }
        std::string nombre;
        for (; p != fin && !blanco(*p) && *p != '/' && *p != '>'; ++p) {
            nombre += *p >= 'A' && *p <= 'Z' ? char(*p - 'A' + 'a') : *p;
        }
        const auto fin_tag = pasar_atributos(p, fin);
        if (!fin_tag) break;
        p = fin_tag->first;
        const unsigned c = clase(nombre);
        if (cierre) {
            estimador.cerrar(nombre, c);
            continue;
        }
        const bool html_propio = !estimador.extranjero() || (c & SALE);
        if (!estimador.abrir(nombre, c, fin_tag->second)) return true;
        if (html_propio && nombre == "plaintext") break;  // the rest is text
        if (html_propio && (c & CRUDO)) {
            p = pasar_texto_crudo(p, fin, nombre);
            estimador.cerrar(nombre, c);
        }
    }
    return false;
}

// The `src` of the first element whose id is "mypic", or an empty text.
QString src_de_mypic(const QByteArray& html) {
    if (demasiado_profundo(html)) return {};
    GumboOutput* salida =
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    QString src;
    std::vector<const GumboNode*> pendientes{salida->root};
    while (!pendientes.empty() && src.isEmpty()) {
        const GumboNode* n = pendientes.back();
        pendientes.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT) continue;
        const GumboAttribute* id = gumbo_get_attribute(&n->v.element.attributes, "id");
        if (id && std::strcmp(id->value, "mypic") == 0) {
            const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, "src");
            if (!a) break;
            src = QString::fromUtf8(a->value);
            break;
        }
        // Children in reverse so that document order comes off the stack first.
        const GumboVector& hijos = n->v.element.children;
        for (unsigned i = hijos.length; i-- > 0;) {
            pendientes.push_back(static_cast<const GumboNode*>(hijos.data[i]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, salida);
    return src;
}

}  // namespace lookup
