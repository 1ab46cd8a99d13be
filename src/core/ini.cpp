#include "core/ini.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "core/plataforma/plataforma.h"

namespace {

// The line without its inline comment: a `;` that follows white space starts one.
QStringView sin_comentario(QStringView linea) {
    for (qsizetype i = 1; i < linea.size(); ++i) {
        if (linea[i] == u';' && linea[i - 1].isSpace()) return linea.left(i);
    }
    return linea;
}

// Byte-order marks before a line's text are no part of it: files are joined with theirs,
// and a line kept with one would start the file when written back, where the next read
// takes it for the file's own mark, so each save would change the file.
QStringView sin_marcas(QStringView linea) {
    for (;;) {
        const QStringView antes = linea;
        while (linea.startsWith(u'\uFEFF')) linea = linea.mid(1);
        if (linea.size() == antes.size()) return linea;
        linea = linea.trimmed();
    }
}

QString una_linea(QString texto) {
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

// A CR left inside a line would end it when the file is read again (and una_linea makes it a
// space in what the program sets): every line reads as it will be written back.
QString sin_retornos(QStringView texto) {
    QString t = texto.toString();
    t.replace(u'\r', u' ');
    return t;
}

}  // namespace

IniDocumento::IniDocumento() : secciones_(1) {
    indices_.insert(QString(), 0);
}

IniDocumento IniDocumento::desde_texto(const QString& texto) {
    IniDocumento doc;
    QStringView resto(texto);
    size_t actual = 0;
    // Views into the text until a name or value is kept: a large file costs no copies of
    // the lines it skips.
    while (!resto.isEmpty()) {
        const qsizetype fin = resto.indexOf(u'\n');
        QStringView vista = fin < 0 ? resto : resto.left(fin);
        resto = fin < 0 ? QStringView() : resto.mid(fin + 1);
        if (vista.endsWith(u'\r')) vista.chop(1);
        vista = sin_marcas(vista);
        const QStringView limpia = vista.trimmed();
        if (limpia.isEmpty() || limpia.startsWith(u'#') || limpia.startsWith(u';')) continue;
        const QStringView linea = sin_comentario(vista).trimmed();

        const qsizetype cierre = linea.lastIndexOf(u']');
        if (linea.startsWith(u'[') && cierre > 1) {
            // A repeated section goes on where it first stood.
            actual = doc.indice(sin_retornos(linea.mid(1, cierre - 1)));
            continue;
        }

        qsizetype sep = -1;
        for (qsizetype i = 0; i < linea.size(); ++i) {
            if (linea[i] == u'=' || linea[i] == u':') {
                sep = i;
                break;
            }
        }
        const QStringView clave = sep > 0 ? sin_marcas(linea.left(sep)).trimmed() : QStringView();
        if (clave.isEmpty()) {
            doc.secciones_[actual].lineas.push_back({false, {}, sin_retornos(vista)});
            continue;
        }
        poner_en(doc.secciones_[actual], sin_retornos(clave),
                 sin_retornos(linea.mid(sep + 1).trimmed()));
    }
    return doc;
}

std::optional<IniDocumento> IniDocumento::leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray datos = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return desde_texto(decodificar(datos));
}

QString IniDocumento::decodificar(const QByteArray& datos) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(datos);
    if (!utf8.hasError()) return texto;
    // Mixed files happen (a UTF-8 file touched by a Latin-1 editor): every well-formed
    // sequence stays UTF-8 and every other byte is its Latin-1 character.
    texto.clear();
    texto.reserve(datos.size());
    const auto n = datos.size();
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(datos[i]); };
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = byte(i);
        int largo = 0;
        char32_t cp = 0;
        char32_t minimo = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            largo = 2, cp = b & 0x1F, minimo = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            largo = 3, cp = b & 0x0F, minimo = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            largo = 4, cp = b & 0x07, minimo = 0x10000;
        }
        bool valido = largo > 0 && i + largo <= n;
        for (int k = 1; valido && k < largo; ++k) {
            const unsigned char c = byte(i + k);
            valido = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        valido = valido && cp >= minimo && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!valido) {
            texto += QChar(b);
            ++i;
        } else if (QChar::requiresSurrogates(cp)) {
            texto += QChar(QChar::highSurrogate(cp));
            texto += QChar(QChar::lowSurrogate(cp));
            i += largo;
        } else {
            texto += QChar(static_cast<char16_t>(cp));
            i += largo;
        }
    }
    return texto;
}

QString IniDocumento::texto() const {
    QString t;
    for (const Seccion& s : secciones_) {
        if (s.nombre.isEmpty()) {
            if (s.lineas.empty()) continue;
        } else {
            t += QLatin1Char('[') + s.nombre + QLatin1String("]\n");
        }
        for (const Linea& l : s.lineas) {
            // A value that starts with ';' goes right after the '=': after a space it would
            // read back as a comment.
            if (l.es_clave) {
                t += l.clave +
                     (l.valor.startsWith(u';') ? QLatin1String(" =") : QLatin1String(" = "));
            }
            t += l.valor;
            t += u'\n';
        }
        t += u'\n';
    }
    return t;
}

bool IniDocumento::escribir(const QString& ruta) const {
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray datos = texto().toUtf8();
    // The save file neither reports a failed flush nor syncs, and would put a short file in
    // place: the data reaches the disk here, before the rename.
    if (f.write(datos) != datos.size() || !f.flush() || !plataforma::a_disco(f.handle())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool IniDocumento::tiene_seccion(const QString& seccion) const {
    return !seccion.isEmpty() && buscar(seccion) != nullptr;
}

QStringList IniDocumento::secciones() const {
    QStringList nombres;
    for (const Seccion& s : secciones_) {
        if (!s.nombre.isEmpty()) nombres << s.nombre;
    }
    return nombres;
}

QStringList IniDocumento::claves(const QString& seccion) const {
    QStringList nombres;
    if (const Seccion* s = buscar(seccion)) {
        for (const Linea& l : s->lineas) {
            if (l.es_clave) nombres << l.clave;
        }
    }
    return nombres;
}

std::optional<QString> IniDocumento::valor(const QString& seccion, const QString& clave) const {
    if (const Seccion* s = buscar(seccion)) {
        const auto it = s->claves.constFind(clave);
        if (it != s->claves.cend()) return s->lineas[*it].valor;
    }
    return std::nullopt;
}

void IniDocumento::poner(const QString& seccion, const QString& clave, const QString& valor) {
    poner_en(secciones_[indice(una_linea(seccion))], una_linea(clave), una_linea(valor));
}

bool IniDocumento::quitar(const QString& seccion, const QString& clave) {
    Seccion* s = buscar(seccion);
    if (s == nullptr) return false;
    if (!s->claves.contains(clave)) return false;
    std::erase_if(s->lineas, [&](const Linea& l) { return l.es_clave && l.clave == clave; });
    s->reindexar();
    return true;
}

void IniDocumento::asegurar_secciones(const QStringList& nombres) {
    for (const QString& n : nombres) indice(n);
}

IniDocumento::Seccion* IniDocumento::buscar(const QString& nombre) {
    const auto it = indices_.constFind(nombre);
    return it == indices_.cend() ? nullptr : &secciones_[*it];
}

const IniDocumento::Seccion* IniDocumento::buscar(const QString& nombre) const {
    const auto it = indices_.constFind(nombre);
    return it == indices_.cend() ? nullptr : &secciones_[*it];
}

size_t IniDocumento::indice(const QString& nombre) {
    const auto it = indices_.constFind(nombre);
    if (it != indices_.cend()) return *it;
    secciones_.push_back({nombre, {}, {}});
    indices_.insert(nombre, secciones_.size() - 1);
    return secciones_.size() - 1;
}

void IniDocumento::Seccion::reindexar() {
    claves.clear();
    for (size_t i = 0; i < lineas.size(); ++i) {
        if (lineas[i].es_clave) claves.insert(lineas[i].clave, i);
    }
}

void IniDocumento::poner_en(Seccion& s, const QString& clave, const QString& valor) {
    const auto antes = s.claves.size();
    size_t& lugar = s.claves[clave];  // one look-up, whether the key is new or not
    if (s.claves.size() == antes) {
        s.lineas[lugar].valor = valor;
        return;
    }
    lugar = s.lineas.size();
    s.lineas.push_back({true, clave, valor});
}
