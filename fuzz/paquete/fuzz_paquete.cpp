// Update archives are unpacked into a folder of their own: whatever the entries are called
// and whatever kind of file they claim to be, nothing may land outside that folder, no
// link may be made, and an archive that is unpacked gives each file whole. Inputs that
// start with "PK" are taken as archives; others describe one, a line per entry:
//   kind byte, name, NUL, contents
// The kind byte: bit 0 a folder, bit 1 a symbolic link, bit 2 Unix attributes, bit 3
// no permission to write, bit 4 executable.
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "comun.h"
#include "core/updater/desempaquetar.h"

namespace {

using fuzz::exigir;

struct Entrada {
    QByteArray nombre;
    QByteArray contenido;
    bool carpeta = false;
    bool enlace = false;
    unsigned modo = 0;  // Unix mode, 0 without Unix attributes
};

struct CerrarZip {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// The entries that made it into the archive written at `ruta`.
std::vector<Entrada> escribir_zip(const QByteArray& descripcion, const QString& ruta) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(ruta).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    exigir(z != nullptr);
    std::vector<Entrada> entradas;
    for (const QByteArray& linea : descripcion.split('\n')) {
        if (linea.isEmpty()) continue;
        const auto tipo = quint8(linea[0]);
        const qsizetype nul = linea.indexOf('\0', 1);
        Entrada e;
        e.nombre = linea.mid(1, nul < 0 ? -1 : nul - 1);
        e.contenido = nul < 0 ? QByteArray() : linea.mid(nul + 1);
        e.carpeta = tipo & 1;
        e.enlace = tipo & 2;
        if (e.nombre.isEmpty()) continue;
        zip_int64_t i;
        if (e.carpeta) {
            i = zip_dir_add(z, e.nombre.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* fuente =
                zip_source_buffer(z, e.contenido.constData(), zip_uint64_t(e.contenido.size()), 0);
            exigir(fuente != nullptr);
            i = zip_file_add(z, e.nombre.constData(), fuente, ZIP_FL_ENC_RAW);
            if (i < 0) zip_source_free(fuente);
        }
        if (i < 0) continue;  // a repeated or unwritable name
        if (e.enlace || (tipo & 4)) {
            const unsigned permisos = (tipo & 8 ? 0444 : 0644) | (tipo & 16 ? 0111 : 0);
            e.modo = (e.enlace ? 0120000 : e.carpeta ? 040000 : 0100000) | permisos;
            exigir(zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                                    zip_uint32_t(e.modo) << 16) == 0);
        }
        entradas.push_back(e);
    }
    // The buffers must live until the archive is written.
    exigir(zip_close(z) == 0 || (zip_discard(z), entradas.empty()));
    return entradas;
}

// The names in an archive as the unpacking reads them, and whether any is a link.
std::vector<Entrada> leer_zip(const QString& ruta) {
    int err = 0;
    std::unique_ptr<zip_t, CerrarZip> z(
        zip_open(QFile::encodeName(ruta).constData(), ZIP_RDONLY, &err));
    exigir(z != nullptr);
    std::vector<Entrada> entradas;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z.get(), 0); ++i) {
        Entrada e;
        e.nombre = zip_get_name(z.get(), zip_uint64_t(i), 0);
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        zip_file_get_external_attributes(z.get(), zip_uint64_t(i), 0, &sistema, &atributos);
        e.enlace = sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & 0170000) == 0120000;
        entradas.push_back(e);
    }
    return entradas;
}

// No step up, no drive or stream, not absolute: in any of the separators.
bool nombre_seguro(const QByteArray& nombre) {
    QString limpio = QString::fromUtf8(nombre);
    limpio.replace(u'\\', u'/');
    if (limpio.startsWith(u'/')) return false;
    for (const QString& paso : limpio.split(u'/')) {
        if (paso == QLatin1String("..") || paso.contains(u':')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray datos(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString base = fuzz::carpeta();
    const QString zip = base + QStringLiteral("/paquete.zip");
    const QString caja = base + QStringLiteral("/caja");
    const QString destino = caja + QStringLiteral("/nuevo");
    QDir(caja).removeRecursively();
    exigir(QDir().mkpath(caja + QStringLiteral("/vecino")));
    {
        QFile testigo(caja + QStringLiteral("/vecino/testigo"));
        exigir(testigo.open(QIODevice::WriteOnly) && testigo.write("intacto") == 7);
    }

    const bool crudo = datos.startsWith("PK");
    std::vector<Entrada> entradas;
    if (crudo) {
        QFile f(zip);
        exigir(f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(datos) == datos.size());
    } else {
        entradas = escribir_zip(datos, zip);
    }

    const bool ok = updater::desempaquetar(zip, destino);

    // Nothing beside the folder changed, whatever the outcome.
    exigir(QDir(caja).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System) ==
           (QDir(destino).exists() ? QStringList{"nuevo", "vecino"} : QStringList{"vecino"}));
    exigir(QDir(caja + QStringLiteral("/vecino"))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) ==
           QStringList{"testigo"});
    QDirIterator it(destino, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        exigir(!info.isSymLink() && (info.isFile() || info.isDir()));
    }
    if (!ok) {
        // Refused before anything was written, or failed while writing.
        return 0;
    }

    // Names as the archive gives them (names that are not UTF-8 are read as CP437).
    std::vector<Entrada> leidas = leer_zip(zip);
    if (!crudo) {
        exigir(leidas.size() == entradas.size());
        for (size_t i = 0; i < leidas.size(); ++i) {
            leidas[i].contenido = entradas[i].contenido;
            // A name that ends in a separator is a folder, whatever the entry holds.
            leidas[i].carpeta = entradas[i].carpeta || leidas[i].nombre.endsWith('/') ||
                                leidas[i].nombre.endsWith('\\');
            leidas[i].modo = entradas[i].modo;
        }
    }
    // Each file holds what the last entry of its name brought.
    std::map<QString, const Entrada*> ultimas;
    for (const Entrada& e : leidas) {
        exigir(!e.enlace && nombre_seguro(e.nombre));
        const std::optional<QString> ruta = updater::ruta_interior(QString::fromUtf8(e.nombre));
        exigir(ruta.has_value());
        if (!crudo && !ruta->isEmpty()) ultimas[*ruta] = &e;
    }
    for (const auto& [ruta, e] : ultimas) {
        const QFileInfo info(QDir(destino).filePath(ruta));
        if (e->carpeta) {
            exigir(info.isDir());
            continue;
        }
        QFile f(info.filePath());
        exigir(f.open(QIODevice::ReadOnly) && f.readAll() == e->contenido);
        if (e->modo) exigir(f.permissions().testFlag(QFile::ExeOwner) == bool(e->modo & 0100));
    }
    return 0;
}
