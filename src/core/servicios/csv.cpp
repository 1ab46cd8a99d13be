/*
 * Reads CSV rows through one growing buffer and hands out fields as string views. siguiente finds
 * a line break and uses dividir if no quote precedes it; otherwise analizar unquotes the row into
 * arena_. rellenar moves the unread bytes to the front and reads more. completar parses the last
 * row again for the fields that max_campos cut off. Views point into buf_ or arena_, so they last
 * only until the next call of either. puede_contener is a separate raw search of a file.
 */
#include "core/servicios/csv.h"

#include <string.h>

#include <algorithm>
#include <cstring>

namespace {

// Gives hasta when c is absent, so callers compare with the end and need no null test.
const char* buscar(const char* desde, const char* hasta, char c) {
    const void* p = std::memchr(desde, c, size_t(hasta - desde));
    return p ? static_cast<const char*>(p) : hasta;
}

// True when the bytes around the quote at `p` spell `campo` with the quote left out.
bool partido_en(std::string_view t, size_t p, std::string_view campo) {
    const size_t n = campo.size();
    // k counts the bytes of campo before the quote. For AB1 and the text A"B1, p is 1 and k = 1
    // matches A on the left and B1 on the right.
    for (size_t k = 1; k < n && k <= p; ++k) {
        if (t[p - 1] != campo[k - 1] || p + 1 + n - k > t.size() || t[p + 1] != campo[k]) continue;
        if (t.compare(p - k, k, campo.substr(0, k)) == 0 &&
            t.compare(p + 1, n - k, campo.substr(k)) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// False rules the field out; true only means the file has to be parsed, and doubt gives true. One
// quote inside the field is allowed for because analizar reads "A"B1 as AB1.
bool LectorCsv::puede_contener(const QString& ruta, std::string_view campo, size_t bloque) {
    const size_t n = campo.size();
    // A field with a quote or a line break may be spelled differently in the file, so a raw search
    // could miss it.
    if (n == 0 || n > 1024 || campo.find_first_of("\"\n") != std::string_view::npos) return true;
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || archivo.isSequential()) {
        return true;
    }
    bloque = std::max<size_t>(bloque, 1);
    // At most 2n - 1 bytes are carried from one round to the next, which leaves room for a whole
    // block after them.
    std::vector<char> buf(2 * n + bloque);
    size_t fin = 0;    // bytes in buf
    size_t desde = 0;  // the quotes before this one were looked at
    for (;;) {
        const qint64 leido = archivo.read(buf.data() + fin, qint64(bloque));
        if (leido < 0) return true;
        fin += size_t(leido);
        const bool eof = leido == 0;
        const std::string_view t(buf.data(), fin);
        if (::memmem(t.data(), t.size(), campo.data(), n) != nullptr) return true;
        // A quote is looked at once the bytes that may follow it are in.
        const size_t hasta = std::max(desde, eof ? fin : (fin > n ? fin - n : 0));
        for (const char* q = buscar(t.data() + desde, t.data() + hasta, '"'); q < t.data() + hasta;
             q = buscar(q + 1, t.data() + hasta, '"')) {
            if (partido_en(t, size_t(q - t.data()), campo)) return true;
        }
        if (eof) return false;
        desde = hasta;
        // Kept: what a match across the block's end, or before a quote still to look at, needs.
        const size_t guardar = std::min(fin - std::min(fin, n - 1), desde - std::min(desde, n - 1));
        // With n = 6 and a first read of 100 bytes, desde is 94 and guardar 89: 11 bytes stay and
        // desde becomes 5.
        std::memmove(buf.data(), buf.data() + guardar, fin - guardar);
        fin -= guardar;
        desde -= guardar;
    }
}

LectorCsv::LectorCsv(const QString& ruta, size_t bloque) : archivo_(ruta), buf_(bloque) {
    abierto_ = archivo_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Discards what lies before pos_ and doubles the buffer if it is still full. Pointers and offsets
// taken earlier are stale afterwards.
bool LectorCsv::rellenar() {
    if (eof_ || !abierto_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, fin_ - pos_);
        fin_ -= pos_;
        pos_ = 0;
    }
    if (fin_ == buf_.size()) {
        if (buf_.size() >= LIMITE_FILA * 2) return false;
        buf_.resize(buf_.size() * 2);
    }
    const qint64 leido = archivo_.read(buf_.data() + fin_, qint64(buf_.size() - fin_));
    if (leido > 0) {
        fin_ += size_t(leido);
    } else {
        eof_ = true;
        error_ = leido < 0;
    }
    // The bytes moved, also when nothing more came: where the next quote is was measured
    // before.
    comilla_ = size_t(buscar(buf_.data(), buf_.data() + fin_, '"') - buf_.data());
    return leido > 0;
}

bool LectorCsv::mas() {
    // Bounds the memory that a row without an end, such as one with an unclosed quote, can take.
    if (fin_ - pos_ > LIMITE_FILA) return false;
    // Reaching the end also counts as progress: with eof_ now set, the caller can take a last row
    // that has no line break.
    return rellenar() || (eof_ && !error_);
}

// "a,,b" gives three fields, the middle one empty, and a trailing comma gives an empty last one.
void LectorCsv::dividir(size_t desde, size_t hasta, std::vector<std::string_view>& campos,
                        size_t max_campos) const {
    const char* p = buf_.data() + desde;
    const char* fin = buf_.data() + hasta;
    while (campos.size() < max_campos) {
        const char* coma = buscar(p, fin, ',');
        campos.emplace_back(p, size_t(coma - p));
        if (coma == fin) break;
        p = coma + 1;
    }
}

// Returns the index after the row, or 0 when more bytes are needed. siguiente calls it with at
// least one unread byte, so a real end is above 0.
size_t LectorCsv::analizar(size_t desde, std::vector<std::string_view>& campos, size_t max_campos) {
    enum { inicio, libre, citado, comilla_en_citado } estado = inicio;
    arena_.clear();
    std::vector<size_t>& limites = limites_;
    limites.clear();
    bool algo = false;  // the row holds at least one field
    size_t i = desde;
    auto cerrar_campo = [&] {
        // Fields past max_campos are not stored but are still scanned, as the row's end must be
        // found.
        if (limites.size() < max_campos) limites.push_back(arena_.size());
        algo = true;
    };
    auto guardar = [&](char c) {
        if (limites.size() < max_campos) arena_.push_back(c);
    };
    for (;; ++i) {
        if (i == fin_) {
            if (!eof_) return 0;
            if (algo || estado != inicio) cerrar_campo();
            break;
        }
        const char c = buf_[i];
        const bool fin_linea = c == '\n' || (c == '\r' && i + 1 < fin_ && buf_[i + 1] == '\n');
        if (c == '\r' && i + 1 == fin_ && !eof_) return 0;  // CR LF may be split
        if (estado == citado) {
            if (c == '"') {
                // The next byte decides whether this quote closes the field or starts a doubled
                // one: "a""b" gives a"b.
                estado = comilla_en_citado;
            } else if (!(c == '\r' && fin_linea)) {
                guardar(c);
            }
            continue;
        }
        if (fin_linea) {
            // After "a," the state is inicio again; algo is what makes the empty last field count.
            if (algo || estado != inicio) cerrar_campo();
            i += c == '\r' ? 2 : 1;
            break;
        }
        if (c == ',') {
            cerrar_campo();
            estado = inicio;
        } else if (estado == inicio && c == '"') {
            estado = citado;
        } else if (estado == comilla_en_citado && c == '"') {
            guardar('"');
            estado = citado;
        } else {
            guardar(c);
            estado = libre;
        }
        algo = algo || estado != inicio;
    }
    // Views are made only now, because arena_ may move while it grows; until here only end offsets
    // are kept.
    campos.clear();
    size_t anterior = 0;
    for (size_t l : limites) {
        campos.emplace_back(arena_.data() + anterior, l - anterior);
        anterior = l;
    }
    return i;
}

LectorCsv::Resultado LectorCsv::siguiente(std::vector<std::string_view>& campos,
                                          size_t max_campos) {
    campos.clear();
    for (;;) {
        const char* base = buf_.data();
        const char* nl = buscar(base + pos_, base + fin_, '\n');
        if (nl == base + fin_ && !eof_) {
            if (!mas()) return Resultado::error;
            // The buffer may have moved, so base and nl are taken anew and the row is read from
            // its start.
            continue;
        }
        if (pos_ == fin_) return Resultado::fin;
        // The next quote is remembered across rows and searched for again only once pos_ has
        // passed it.
        if (comilla_ < pos_) {
            comilla_ = size_t(buscar(base + pos_, base + fin_, '"') - base);
        }
        const size_t fin_linea = size_t(nl - base);
        if (comilla_ >= fin_linea) {
            // No quote before the line break: the line is the row.
            const size_t hasta = fin_linea > pos_ && base[fin_linea - 1] == '\r' && fin_linea < fin_
                                     ? fin_linea - 1
                                     : fin_linea;
            // A blank line is still a row, with no fields.
            if (hasta > pos_) dividir(pos_, hasta, campos, max_campos);
            fila_ = pos_;
            pos_ = fin_fila_ = std::min(fin_linea + 1, fin_);
            return Resultado::fila;
        }
        const size_t fin_fila = analizar(pos_, campos, max_campos);
        if (fin_fila == 0) {
            if (!mas()) return Resultado::error;
            continue;
        }
        fila_ = pos_;
        pos_ = fin_fila_ = fin_fila;
        return Resultado::fila;
    }
}

void LectorCsv::completar(std::vector<std::string_view>& campos) {
    campos.clear();
    const size_t fin_fila = fin_fila_;
    // The row is whole in the buffer; reading it again the exact way gives every field.
    const bool eof = eof_;
    const size_t fin = fin_;
    // With the end of the file feigned at the end of the row, analizar cannot ask for more bytes;
    // both values are put back afterwards.
    eof_ = true;
    fin_ = fin_fila;
    analizar(fila_, campos, SIZE_MAX);
    eof_ = eof;
    fin_ = fin;
}
