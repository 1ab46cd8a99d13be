#include "core/ini.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The line without its inline comment: a `;` that follows white space starts one.
QString sin_comentario(const QString& linea) {
    for (qsizetype i = 1; i < linea.size(); ++i) {
        if (linea[i] == u';' && linea[i - 1].isSpace()) return linea.left(i);
    }
    return linea;
}

bool a_disco(int fd) {
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

QString una_linea(QString texto) {
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

}  // namespace

IniDocumento::IniDocumento() : secciones_(1) {}

IniDocumento IniDocumento::desde_texto(const QString& texto) {
    IniDocumento doc;
    QStringView resto(texto);
    if (resto.startsWith(u'\uFEFF')) resto = resto.mid(1);
    size_t actual = 0;
    for (QStringView vista : resto.split(u'\n')) {
        if (vista.endsWith(u'\r')) vista.chop(1);
        const QString original = vista.toString();
        const QString limpia = original.trimmed();
        if (limpia.isEmpty() || limpia.startsWith(u'#') || limpia.startsWith(u';')) continue;
        const QString linea = sin_comentario(original).trimmed();

        const qsizetype cierre = linea.lastIndexOf(u']');
        if (linea.startsWith(u'[') && cierre > 1) {
            const QString nombre = linea.mid(1, cierre - 1);
            actual = doc.indice(nombre);  // a repeated section goes on where it first stood
            continue;
        }

        qsizetype sep = -1;
        for (qsizetype i = 0; i < linea.size(); ++i) {
            if (linea[i] == u'=' || linea[i] == u':') {
                sep = i;
                break;
            }
        }
        const QString clave = sep > 0 ? linea.left(sep).trimmed() : QString();
        if (clave.isEmpty()) {
            doc.secciones_[actual].lineas.push_back({false, {}, original});
            continue;
        }
        poner_en(doc.secciones_[actual], clave, linea.mid(sep + 1).trimmed());
    }
    return doc;
}

std::optional<IniDocumento> IniDocumento::leer(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray datos = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return desde_texto(QString::fromLocal8Bit(datos));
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
            t += l.es_clave ? l.clave + QLatin1String(" = ") + l.valor : l.valor;
            t += u'\n';
        }
        t += u'\n';
    }
    return t;
}

bool IniDocumento::escribir(const QString& ruta) const {
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray datos = texto().toLocal8Bit();
    // The save file neither reports a failed flush nor syncs, and would put a short file in
    // place: the data reaches the disk here, before the rename.
    if (f.write(datos) != datos.size() || !f.flush() || !a_disco(f.handle())) {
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
        for (const Linea& l : s->lineas) {
            if (l.es_clave && l.clave == clave) return l.valor;
        }
    }
    return std::nullopt;
}

void IniDocumento::poner(const QString& seccion, const QString& clave, const QString& valor) {
    poner_en(secciones_[indice(una_linea(seccion))], una_linea(clave), una_linea(valor));
}

bool IniDocumento::quitar(const QString& seccion, const QString& clave) {
    Seccion* s = buscar(seccion);
    if (s == nullptr) return false;
    return std::erase_if(s->lineas,
                         [&](const Linea& l) { return l.es_clave && l.clave == clave; }) > 0;
}

void IniDocumento::asegurar_secciones(const QStringList& nombres) {
    for (const QString& n : nombres) indice(n);
}

IniDocumento::Seccion* IniDocumento::buscar(const QString& nombre) {
    for (Seccion& s : secciones_) {
        if (s.nombre == nombre) return &s;
    }
    return nullptr;
}

const IniDocumento::Seccion* IniDocumento::buscar(const QString& nombre) const {
    for (const Seccion& s : secciones_) {
        if (s.nombre == nombre) return &s;
    }
    return nullptr;
}

size_t IniDocumento::indice(const QString& nombre) {
    for (size_t i = 0; i < secciones_.size(); ++i) {
        if (secciones_[i].nombre == nombre) return i;
    }
    secciones_.push_back({nombre, {}});
    return secciones_.size() - 1;
}

void IniDocumento::poner_en(Seccion& s, const QString& clave, const QString& valor) {
    for (Linea& l : s.lineas) {
        if (l.es_clave && l.clave == clave) {
            l.valor = valor;
            return;
        }
    }
    s.lineas.push_back({true, clave, valor});
}
