#include "core/servicios/pagina.h"

#include <gumbo.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
    ELEMENTO = 1 << 13,  // every element
    PARTE_DE_TABLA = 1 << 14,  // dropped outside a table
    CIERRA_P = 1 << 15,        // its start closes an open p
    REABRE = 1 << 16,          // special, yet its start opens the waiting formatting again
};

// Built once: a page has thousands of tags.
const std::unordered_map<Nombre, unsigned>& clases() {
    static const auto& tabla = *new std::unordered_map<Nombre, unsigned>([] {
        std::unordered_map<Nombre, unsigned> t;
        auto poner = [&t](std::initializer_list<Nombre> nombres, unsigned bits) {
            for (Nombre n : nombres) t[n] |= bits;
        };
        poner({"area", "base", "basefont", "bgsound", "br", "col", "embed", "hr", "image", "img",
               "input", "keygen", "link", "meta", "param", "source", "track", "wbr"},
              VACIO | ESPECIAL);
        poner({"address",  "applet",   "article",  "aside",      "blockquote", "body",
               "button",   "caption",  "center",   "colgroup",   "dd",         "details",
               "dir",      "div",      "dl",       "dt",         "fieldset",   "figcaption",
               "figure",   "footer",   "form",     "frame",      "frameset",   "h1",
               "h2",       "h3",       "h4",       "h5",         "h6",         "head",
               "header",   "hgroup",   "html",     "iframe",     "li",         "listing",
               "main",     "marquee",  "menu",     "nav",        "noembed",    "noframes",
               "noscript", "object",   "ol",       "p",          "plaintext",  "pre",
               "script",   "section",  "select",   "style",      "summary",    "table",
               "tbody",    "td",       "template", "textarea",   "tfoot",      "th",
               "thead",    "title",    "tr",       "ul",         "xmp",        "svg",
               "math"},
              ESPECIAL);
        poner({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"},
              LIMITE | BOTON);
        poner({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike",
               "strong", "tt", "u"},
              FORMATO);
        poner({"td", "th", "caption", "applet", "object", "marquee", "template"}, MARCA);
        poner({"b",    "big",     "blockquote", "body", "br",   "center", "code",   "dd",
               "div",  "dl",      "dt",         "em",   "embed", "h1",     "h2",
               "h3",   "h4",      "h5",         "h6",   "head", "hr",     "i",      "img",
               "li",   "listing", "menu",       "meta", "nobr", "ol",     "p",      "pre",
               "ruby", "s",       "small",      "span", "strong", "strike", "sub",  "sup",
               "table", "tt",     "u",          "ul",   "var"},
              SALE);
        poner({"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"},
              CRUDO);
        poner({"html", "head", "body"}, UNICO);
        poner({"svg", "math"}, EXTRANJERO | BOTON);
        poner({"button"}, BOTON);
        poner({"table", "html", "template"}, TABLA);
        poner({"ol", "ul"}, LISTA);
        poner({"address", "div", "p"}, PASABLE);
        poner({"applet", "area", "br", "button", "embed", "image", "img", "input", "keygen",
               "marquee", "math", "object", "select", "svg", "wbr", "xmp"},
              REABRE);
        poner({"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"},
              PARTE_DE_TABLA);
        // Not table: without a doctype a table opens inside the p.
        poner({"address", "article", "aside",   "blockquote", "center", "details", "dialog",
               "dir",     "div",     "dl",      "fieldset",   "figcaption", "figure", "footer",
               "header",  "hgroup",  "main",    "menu",       "nav",    "ol",      "p",
               "section", "summary", "ul",      "h1",         "h2",     "h3",      "h4",
               "h5",      "h6",      "pre",     "listing",    "form",   "plaintext", "hr",
               "xmp",     "li",      "dd",      "dt"},
              CIERRA_P);
        return t;
    }());
    return tabla;
}

unsigned clase(Nombre n) {
    const auto it = clases().find(n);
    return ELEMENTO | (it == clases().end() ? 0 : it->second);
}

// What a search for an open element may cross: a mask of classes that stop it, and the
// classes among those that let it through all the same.
struct Cruce {
    unsigned para;
    unsigned salvo = 0;
    bool deja(unsigned c) const { return !(c & para) || (c & salvo); }
};

constexpr Cruce EN_TABLA{TABLA}, EN_LISTA{ESPECIAL, PASABLE}, EN_BOTON{BOTON},
    EN_AMBITO{LIMITE}, ORDINARIO{ESPECIAL}, NADA{ELEMENTO};

// A start tag that closes an open element of its kind first: which kinds, and what lies
// between that the parser closes as well.
struct Cierre {
    std::span<const Nombre> cierra;
    Cruce cruce;
};

constexpr Nombre P[] = {"p"}, LI[] = {"li"}, DT[] = {"dt", "dd"}, CELDA[] = {"td", "th"},
                 FILA[] = {"tr"}, CUERPO[] = {"thead", "tbody", "tfoot"}, OPCION[] = {"option"},
                 GRUPO[] = {"optgroup"};
constexpr Cierre C_LI[] = {{LI, EN_LISTA}}, C_DT[] = {{DT, EN_LISTA}},
                 C_CELDA[] = {{CELDA, EN_TABLA}}, C_FILA[] = {{FILA, EN_TABLA}},
                 C_CUERPO[] = {{CUERPO, EN_TABLA}}, C_OPCION[] = {{OPCION, NADA}},
                 C_GRUPO[] = {{OPCION, NADA}, {GRUPO, NADA}};

// In order.
std::span<const Cierre> cierres_al_abrir(Nombre n) {
    if (n == "li") return C_LI;
    if (n == "dt" || n == "dd") return C_DT;
    if (n == "td" || n == "th") return C_CELDA;
    if (n == "tr") return C_FILA;
    if (en(n, CUERPO)) return C_CUERPO;
    if (n == "option") return C_OPCION;
    if (n == "optgroup") return C_GRUPO;
    return {};
}

// An estimate, from above, of how deep the parser nests the page: a small model of its
// tree construction over the tags as its tokenizer reads them. Each tag costs at most one
// walk down the open elements, and the walk stops where the parser's would.
class Estimador {
public:
    explicit Estimador(int maxima) : maxima_(maxima) {}
    // False once the estimate passed the limit. `n` is the name as the parser tells
    // elements apart, `propio` as written; `atributos` as written too, since the parser
    // reopens at most three formatting elements that are alike.
    bool abrir(Nombre n, Nombre propio, unsigned c, std::string_view atributos,
               bool autocerrada);
    void cerrar(Nombre n, unsigned c);
    // Text opens again the formatting elements that wait, as most start tags do.
    void texto() {
        if (!extranjero_al_abrir()) reabrir();
    }
    // An end tag in svg or math, where the parser matches names as written.
    void cerrar_de_fuera(Nombre propio);
    // Whether a start tag (an end tag) is read as svg or math: the parser looks at the
    // element open last; inside some of them HTML may start again.
    bool extranjero_al_abrir() const {
        return extranjero() &&
               !en(pila_.back().propio, {"foreignobject", "desc", "title", "annotation-xml", "mi",
                                         "mo", "mn", "ms", "mtext"});
    }
    bool extranjero() const { return !pila_.empty() && pila_.back().de_fuera; }
    // In a select the parser ignores most start tags, those that start text runs included.
    bool en_select() const { return abierto("select"); }

private:
    bool abierto(Nombre n) const {
        const auto it = cuantos_.find(n);
        return it != cuantos_.end() && it->second > 0;
    }
    struct Abierto {
        std::string nombre;
        std::string propio;
        bool de_fuera;  // an svg or math element
        unsigned clase;
        std::string etiqueta;  // name and attributes of a formatting element
        size_t reabribles;     // how many were waiting when it was opened
    };
    // Index of the nearest open element named in `nombres` that the search reaches, or -1.
    long buscar(std::span<const Nombre> nombres, Cruce cruce) const;
    // Pushes the formatting elements that wait: the parser reconstructs them. Where it
    // does not, counting them open is the safe side.
    void reabrir();
    bool dentro() const { return pila_.size() + reabribles_.size() <= size_t(std::max(maxima_, 0)); }
    void cerrar_hasta(size_t i);
    // Past a tag that leaves svg or math: see abrir.
    void dejar_lo_de_fuera();

    int maxima_;
    std::vector<Abierto> pila_;
    std::map<std::string, int, std::less<>> cuantos_;  // open elements by name
    // Formatting elements closed by outer end tags, which the parser opens again, oldest
    // first, by name and attributes.
    std::vector<std::string> reabribles_;
};

long Estimador::buscar(std::span<const Nombre> nombres, Cruce cruce) const {
    if (std::none_of(nombres.begin(), nombres.end(), [&](Nombre n) { return abierto(n); })) {
        return -1;
    }
    for (size_t i = pila_.size(); i-- > 0;) {
        // HTML rules never match an svg or math element, nor close across one.
        if (pila_[i].de_fuera) return -1;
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
        if (a.clase & MARCA) {
            reabribles_.resize(std::min(reabribles_.size(), a.reabribles));
        } else if (pila_.size() > i && (a.clase & FORMATO) &&
                   std::count(reabribles_.begin(), reabribles_.end(), a.etiqueta) < 3) {
            reabribles_.push_back(a.etiqueta);
        }
    }
}

bool Estimador::abrir(Nombre n, Nombre propio, unsigned c, std::string_view atributos,
                      bool autocerrada) {
    // Leaving svg or math, the parser closes them up to where HTML may be written inside,
    // though not always: they stay counted, but what follows is read as HTML.
    if (extranjero_al_abrir() && (c & SALE)) dejar_lo_de_fuera();
    const bool de_fuera = (extranjero_al_abrir() && !(c & SALE)) || (c & EXTRANJERO);
    if (extranjero_al_abrir() && !(c & SALE)) {
        if (autocerrada) return true;
    } else {
        // Leaving svg or math closes them up to where HTML may be written inside, but not
        // always in this parser: they are counted open.
        if (c & UNICO) return true;
        // Parts of a table outside any table are dropped.
        if ((c & PARTE_DE_TABLA) && !abierto("table")) return true;
        for (const Cierre& cierre : cierres_al_abrir(n)) {
            if (const long i = buscar(cierre.cierra, cierre.cruce); i >= 0) {
                cerrar_hasta(size_t(i));
            }
        }
        if (c & CIERRA_P) {
            if (const long i = buscar(P, EN_BOTON); i >= 0) cerrar_hasta(size_t(i));
        }
        if (!(c & ESPECIAL) || (c & REABRE)) reabrir();
        if (c & VACIO) return dentro();
        if ((c & EXTRANJERO) && autocerrada) return dentro();
    }
    std::string etiqueta;
    if (c & FORMATO) etiqueta = std::string(n) + '\0' + std::string(atributos);
    pila_.push_back(
        {std::string(n), std::string(propio), de_fuera, c, std::move(etiqueta), reabribles_.size()});
    ++cuantos_[pila_.back().nombre];
    return dentro();
}

void Estimador::dejar_lo_de_fuera() {
    // Kept as elements that no later tag matches or closes across.
    for (size_t i = pila_.size(); i-- > 0 && pila_[i].de_fuera;) {
        Abierto& a = pila_[i];
        --cuantos_.find(a.nombre)->second;
        a = {std::string(), std::string(), false, ESPECIAL | LIMITE | TABLA | BOTON | ELEMENTO,
             std::string(), a.reabribles};
        ++cuantos_[a.nombre];
    }
}

void Estimador::reabrir() {
    for (std::string& e : reabribles_) {
        const std::string nombre = e.substr(0, e.find('\0'));
        pila_.push_back({nombre, nombre, false, clase(nombre), std::move(e), 0});
        ++cuantos_[nombre];
    }
    reabribles_.clear();
}

void Estimador::cerrar_de_fuera(Nombre propio) {
    for (size_t i = pila_.size(); i-- > 0 && pila_[i].de_fuera;) {
        if (pila_[i].propio == propio) {
            cerrar_hasta(i);
            return;
        }
    }
}

void Estimador::cerrar(Nombre n, unsigned c) {
    if (c & UNICO) return;  // the parser keeps them open
    if (c & FORMATO) {
        // An element closed across a special one is cloned, not dropped: same depth.
        const long i = buscar({&n, 1}, EN_AMBITO);
        if (i < 0) {
            // It is no longer waiting to be opened again.
            const std::string prefijo = std::string(n) + '\0';
            const auto r = std::find_if(reabribles_.rbegin(), reabribles_.rend(),
                                        [&](const std::string& e) { return e.starts_with(prefijo); });
            if (r != reabribles_.rend()) reabribles_.erase(std::next(r).base());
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
    for (;;) {
        const char* menor = std::find(p, fin, '<');
        if (std::any_of(p, menor, [](char x) { return !blanco(x); })) estimador.texto();
        p = menor;
        if (p == fin || ++p == fin) break;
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
        // The parser tells HTML elements apart by its own list of names; all other names
        // are one and the same to it, so the end tag of one closes another.
        const bool conocido =
            gumbo_tagn_enum(nombre.data(), unsigned(nombre.size())) != GUMBO_TAG_UNKNOWN;
        const std::string clave = conocido ? nombre : std::string("?");
        const char* inicio_atributos = p;
        const auto fin_tag = pasar_atributos(p, fin);
        if (!fin_tag) break;
        const std::string_view atributos(inicio_atributos, size_t(fin_tag->first - inicio_atributos));
        p = fin_tag->first;
        const unsigned c = clase(nombre);
        if (cierre) {
            // In svg and math the parser matches an end tag by its text, so one with
            // anything between its name and ">" closes nothing.
            if (!estimador.extranjero()) {
                estimador.cerrar(clave, c);
            } else if (atributos == ">" && !(c & UNICO)) {
                // html, head and body: this count may still be in svg where the parser has
                // already left it, and there the parser keeps them: the safe side is to keep
                // what they would close.
                estimador.cerrar_de_fuera(nombre);
            }
            continue;
        }
        const bool html_propio = !estimador.extranjero_al_abrir() || (c & SALE);
        if (!estimador.abrir(clave, nombre, c, atributos, fin_tag->second)) return true;
        const bool ignorado = estimador.en_select() && nombre != "script" && nombre != "textarea";
        if (html_propio && nombre == "plaintext" && !ignorado) break;  // the rest is text
        if (html_propio && (c & CRUDO) && !ignorado) {
            p = pasar_texto_crudo(p, fin, nombre);
            estimador.cerrar(nombre, c);
        }
    }
    return false;
}

QString src_de_mypic(const QByteArray& html) {
    if (demasiado_profundo(html)) return {};
    const auto liberar = [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); };
    const std::unique_ptr<GumboOutput, decltype(liberar)> salida(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size())),
        liberar);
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
    return src;
}

}  // namespace lookup
