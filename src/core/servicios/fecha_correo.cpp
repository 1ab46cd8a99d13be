#include "core/servicios/fecha_correo.h"

#include <QTimeZone>
#include <array>
#include <vector>

namespace servicios {
namespace {

enum class Tipo { palabra, numero, signo };

struct Pieza {
    Tipo tipo;
    QStringView texto;
    bool pegada;  // nothing (no space, no comment) between it and the piece before
};

bool letra(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool digito(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Words, numbers and the signs , : + -; comments (nested, with quoted pairs) and white
// space only separate them. Nothing for any other character or an unclosed comment.
std::optional<std::vector<Pieza>> piezas(QStringView s) {
    // More pieces than the longest date has: not a date, whatever follows.
    constexpr size_t MAXIMO = 14;
    std::vector<Pieza> salida;
    bool pegada = false;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            pegada = false;
            ++i;
            continue;
        }
        if (c == u'(') {
            int profundidad = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == u'\\') {
                    ++i;
                } else if (s[i] == u'(') {
                    ++profundidad;
                } else if (s[i] == u')' && --profundidad == 0) {
                    break;
                }
            }
            if (i >= s.size()) return std::nullopt;
            ++i;
            pegada = false;
            continue;
        }
        const qsizetype inicio = i;
        Tipo tipo;
        if (letra(c)) {
            tipo = Tipo::palabra;
            while (i < s.size() && letra(s[i])) ++i;
        } else if (digito(c)) {
            tipo = Tipo::numero;
            while (i < s.size() && digito(s[i])) ++i;
        } else if (c == u',' || c == u':' || c == u'+' || c == u'-') {
            tipo = Tipo::signo;
            ++i;
        } else {
            return std::nullopt;
        }
        if (salida.size() == MAXIMO) return std::nullopt;
        salida.push_back({tipo, s.sliced(inicio, i - inicio), pegada});
        pegada = true;
    }
    return salida;
}

// Index of `palabra` in `nombres` without regard to case, or -1.
template <size_t N>
int indice(QStringView palabra, const std::array<const char*, N>& nombres) {
    for (size_t i = 0; i < N; ++i) {
        if (palabra.compare(QLatin1String(nombres[i]), Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

constexpr std::array<const char*, 7> DIAS = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> MESES = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The North American names and their offsets in hours; UT and GMT are UTC.
constexpr std::array<const char*, 10> ZONAS = {"UT",  "GMT", "EST", "EDT", "CST",
                                               "CDT", "MST", "MDT", "PST", "PDT"};
constexpr std::array<int, 10> HORAS_ZONA = {0, 0, -5, -4, -6, -5, -7, -6, -8, -7};

// Offset in seconds of a named zone. The military letters had their signs reversed in the
// first mail standard and names of unknown meaning say nothing: both count as UTC. Only
// "J" (never a zone) is refused.
std::optional<int> zona_con_nombre(QStringView nombre) {
    if (const int i = indice(nombre, ZONAS); i >= 0) return HORAS_ZONA[size_t(i)] * 3600;
    if (nombre.size() == 1 && nombre.compare(u"J", Qt::CaseInsensitive) == 0) return std::nullopt;
    return 0;
}

int numero(QStringView digitos) {
    int n = 0;
    for (QChar c : digitos) n = n * 10 + (c.unicode() - u'0');
    return n;
}

}  // namespace

std::optional<QDateTime> fecha_correo(const QString& texto) {
    const std::optional<std::vector<Pieza>> p = piezas(texto);
    if (!p) return std::nullopt;
    const std::vector<Pieza>& v = *p;
    size_t k = 0;
    auto es = [&](Tipo tipo, qsizetype minimo = 1, qsizetype maximo = 1 << 20) {
        return k < v.size() && v[k].tipo == tipo && v[k].texto.size() >= minimo &&
               v[k].texto.size() <= maximo;
    };
    auto signo = [&](char16_t c) { return es(Tipo::signo) && v[k].texto[0] == c; };

    // The weekday only has to be one; a date that falls on another day still reads.
    if (es(Tipo::palabra) && k + 1 < v.size() && v[k + 1].tipo == Tipo::signo) {
        if (indice(v[k].texto, DIAS) < 0 || v[k + 1].texto != u",") return std::nullopt;
        k += 2;
    }
    if (!es(Tipo::numero, 1, 2)) return std::nullopt;
    const int dia = numero(v[k++].texto);
    if (!es(Tipo::palabra)) return std::nullopt;
    const int mes = indice(v[k++].texto, MESES) + 1;
    if (mes == 0 || !es(Tipo::numero, 2, 9)) return std::nullopt;
    const qsizetype cifras = v[k].texto.size();
    int anio = numero(v[k++].texto);
    if (cifras == 2) {
        anio += anio < 50 ? 2000 : 1900;
    } else if (cifras == 3) {
        anio += 1900;
    } else if (anio < 1900 || anio > 9999) {
        // Beyond four digits no instant is meant, and the clock cannot hold all of them.
        return std::nullopt;
    }

    int partes[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (!signo(u':')) {
                if (i == 2) break;  // seconds are optional
                return std::nullopt;
            }
            ++k;
        }
        if (!es(Tipo::numero, 2, 2)) return std::nullopt;
        partes[i] = numero(v[k++].texto);
    }
    const auto [hora, minuto, segundo] = partes;
    if (hora > 23 || minuto > 59 || segundo > 60) return std::nullopt;

    int desfase = 0;
    if (signo(u'+') || signo(u'-')) {
        const bool negativo = v[k++].texto[0] == u'-';
        if (!es(Tipo::numero, 4, 4) || !v[k].pegada) return std::nullopt;
        const int hhmm = numero(v[k++].texto);
        if (hhmm % 100 > 59) return std::nullopt;
        desfase = (hhmm / 100 * 3600 + hhmm % 100 * 60) * (negativo ? -1 : 1);
    } else if (es(Tipo::palabra)) {
        const std::optional<int> z = zona_con_nombre(v[k++].texto);
        if (!z) return std::nullopt;
        desfase = *z;
    }
    if (k != v.size()) return std::nullopt;

    const QDate fecha(anio, mes, dia);
    if (!fecha.isValid()) return std::nullopt;
    // A leap second is shown as the second before it.
    const QTime tiempo(hora, minuto, segundo == 60 ? 59 : segundo);
    if (desfase == 0) return QDateTime(fecha, tiempo, QTimeZone::utc());
    return QDateTime(fecha, tiempo, Qt::OffsetFromUTC, desfase);
}

}  // namespace servicios
