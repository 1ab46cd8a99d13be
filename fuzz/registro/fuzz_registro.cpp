// The DMR registry is a large download read row by row: any bytes must read the same
// whatever the block size, as a plain reading of the whole file does, and a look-up must
// give the first row of its callsign, cut to the record's sizes.
#include <QString>
#include <string>
#include <vector>

#include "comun.h"
#include "core/servicios/csv.h"
#include "core/servicios/lookup.h"

namespace {

using fuzz::exigir;
using Fila = std::vector<std::string>;

struct Lectura {
    std::vector<Fila> filas;
    LectorCsv::Resultado final_;
};

Lectura leer(const QString& ruta, size_t bloque, size_t max_campos = SIZE_MAX) {
    LectorCsv lector(ruta, bloque);
    exigir(lector.abierto());
    Lectura l;
    std::vector<std::string_view> campos;
    while ((l.final_ = lector.siguiente(campos, max_campos)) == LectorCsv::Resultado::fila) {
        exigir(campos.size() <= max_campos);
        Fila fila(campos.begin(), campos.end());
        if (max_campos != SIZE_MAX) {
            // The rest of the row comes whole and starts with what was split out.
            lector.completar(campos);
            exigir(campos.size() >= fila.size());
            for (size_t i = 0; i < fila.size(); ++i) exigir(fila[i] == campos[i]);
            fila.assign(campos.begin(), campos.end());
        }
        l.filas.push_back(std::move(fila));
    }
    return l;
}

// The whole file at once, by the rules the reader states, written the plain way.
std::vector<Fila> de_una_vez(std::string_view t) {
    std::vector<Fila> filas;
    size_t i = 0;
    while (i < t.size()) {
        Fila fila;
        std::string campo;
        bool citado = false, algo = false, fin_fila = false;
        bool inicio = true;  // at the start of a field
        while (i < t.size() && !fin_fila) {
            const char c = t[i++];
            const bool crlf = c == '\r' && i < t.size() && t[i] == '\n';
            if (citado) {
                if (c == '"' && i < t.size() && t[i] == '"') {
                    campo += '"';
                    ++i;
                } else if (c == '"') {
                    citado = false;
                } else if (!crlf) {
                    campo += c;
                }
                continue;
            }
            if (c == '\n' || crlf) {
                i += crlf ? 1 : 0;
                fin_fila = true;
            } else if (c == ',') {
                fila.push_back(std::move(campo));
                campo.clear();
                algo = inicio = true;
            } else if (inicio && c == '"') {
                citado = algo = true;
                inicio = false;
            } else {
                campo += c;
                algo = true;
                inicio = false;
            }
        }
        if (algo) fila.push_back(std::move(campo));
        filas.push_back(std::move(fila));
    }
    return filas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString ruta = fuzz::archivo(QStringLiteral("user.csv"), data, size);
    const std::string_view texto(reinterpret_cast<const char*>(data), size);

    const Lectura entera = leer(ruta, 1 << 16);
    exigir(entera.final_ == LectorCsv::Resultado::fin);
    exigir(entera.filas == de_una_vez(texto));
    size_t bytes = 0;
    for (const Fila& f : entera.filas) {
        for (const std::string& c : f) bytes += c.size();
    }
    exigir(bytes <= size);

    // Blocks cut rows, quotes and CR LF pairs anywhere.
    const size_t bloque = 1 + (size ? data[0] % 7 : 0);
    const Lectura trozos = leer(ruta, bloque, 2);
    exigir(trozos.final_ == entera.final_ && trozos.filas == entera.filas);

    // No field the reader yields is ruled out by the quick test, whatever its block size.
    size_t vistos = 0;
    for (const Fila& f : entera.filas) {
        for (const std::string& c : f) {
            if (++vistos > 64) break;
            exigir(LectorCsv::puede_contener(ruta, c, bloque));
        }
    }

    // The look-up of the callsign of some row: its first row, or none when a single-field
    // row comes first.
    if (entera.filas.empty()) return 0;
    const Fila& elegida = entera.filas[data[size - 1] % entera.filas.size()];
    if (elegida.size() < 2) return 0;
    const QString call = QString::fromUtf8(elegida[1].data(), qsizetype(elegida[1].size()));
    if (call.toUtf8() != QByteArray::fromStdString(elegida[1])) return 0;  // not UTF-8
    const std::optional<RegistroDmr> r = lookup::buscar_registro(ruta, call);
    const Fila* primera = nullptr;
    for (const Fila& f : entera.filas) {
        if (f.size() == 1) break;
        if (f.size() >= 2 && f[1] == elegida[1]) {
            primera = &f;
            break;
        }
    }
    exigir(r.has_value() == (primera != nullptr));
    if (!r) return 0;
    exigir(r->id == QString::fromStdString((*primera)[0]));
    exigir(r->firstname.toUcs4().size() <= 40 && r->street.toUcs4().size() <= 70);
    exigir(r->name == r->name.trimmed());
    return 0;
}
