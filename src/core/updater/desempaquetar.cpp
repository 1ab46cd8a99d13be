/*
 * Extracts a zip archive into a folder that it empties first, in two passes. The first reads the
 * entries' names, sizes and modes and builds a plan, refusing the whole archive at the first
 * unacceptable entry; the second creates the folders and has escribir write the files. The size
 * limit is applied to the announced sizes in the first pass and to the bytes actually unpacked in
 * the second. Throughout, `motivo` is set to the reason that fits the next step before that step
 * runs, so a bare return false reports it.
 */
#include "core/updater/desempaquetar.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/plataforma/plataforma.h"
#include "core/updater/libzip.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// Unix mode bits: TIPO masks the file type, and ENLACE is the type of a symbolic link.
constexpr unsigned TIPO = 0170000;
constexpr unsigned ENLACE = 0120000;

// discard frees the archive without writing anything back, which suits one opened only for
// reading.
struct CerrarZip {
    void operator()(zip_t* z) const { libzip().discard(z); }
};
struct CerrarEntrada {
    void operator()(zip_file_t* f) const { libzip().fclose(f); }
};
using Zip = std::unique_ptr<zip_t, CerrarZip>;
using Entrada = std::unique_ptr<zip_file_t, CerrarEntrada>;

// One accepted entry: its index in the archive and its cleaned path relative to the destination.
struct Plan {
    zip_uint64_t indice;
    QString ruta;
    bool carpeta;
    unsigned modo;  // permission bits, 0 when the archive keeps none
};

FalloDescarga de_archivo(const QFile& f) {
    // Qt reports a full disk, and no other write failure, as a resource error.
    return f.error() == QFileDevice::ResourceError ? FalloDescarga::disco_lleno
                                                   : FalloDescarga::disco;
}

// Writes one entry, counting what it adds to `escritos` against the whole archive's limit
// (the sizes an archive states are not trusted: the bytes are counted as they come).
bool escribir(zip_t* z, const Plan& p, const QString& destino, qint64& escritos, qint64 limite,
              FalloDescarga& fallo) {
    // The reason for the returns that set no other: an entry that cannot be opened or read to its
    // end.
    fallo = FalloDescarga::no_valido;
    Entrada e(libzip().fopen_index(z, p.indice, 0));
    if (!e) return false;
    QFile f(destino);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fallo = de_archivo(f);
        return false;
    }
    std::vector<char> bloque(1 << 16);
    zip_int64_t n;
    // A damaged entry (wrong CRC) ends in -1 at its last read.
    while ((n = libzip().fread(e.get(), bloque.data(), bloque.size())) > 0) {
        escritos += n;
        // Tested before the write, so the block that crosses the limit never reaches the disk.
        // `escritos` runs on from entry to entry.
        if (escritos > limite) {
            fallo = FalloDescarga::demasiado_grande;
            return false;
        }
        if (f.write(bloque.data(), n) != n) {
            fallo = de_archivo(f);
            return false;
        }
    }
    if (n < 0) return false;
    if (!f.flush()) {
        fallo = de_archivo(f);
        return false;
    }
    f.close();
    // Set after the file is closed, once writing is over. Folders never come here, so they keep
    // the system's default permissions.
    if (p.modo != 0) {
        std::error_code ec;
        fs::permissions(fs::path(destino.toStdU16String()), fs::perms(p.modo), ec);
        if (ec) {
            fallo = FalloDescarga::disco;
            return false;
        }
    }
    return true;
}

}  // namespace

// Turns an entry name into a relative path that cannot leave the destination: "a\b//./c" gives
// "a/b/c". A leading slash, any ".." step, even in "a/../b", and any colon, as in a drive letter,
// are refused. An empty text is no refusal: it names the destination itself.
std::optional<QString> ruta_interior(const QString& nombre) {
    QString limpio = nombre;
    limpio.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (limpio.startsWith(QLatin1Char('/'))) return std::nullopt;
    QStringList pasos;
    for (const QString& paso : limpio.split(QLatin1Char('/'))) {
        if (paso.isEmpty() || paso == QLatin1String(".")) continue;
        if (paso == QLatin1String("..") || paso.contains(QLatin1Char(':'))) return std::nullopt;
        pasos << paso;
    }
    return pasos.join(QLatin1Char('/'));
}

bool desempaquetar(const QString& archivo, const QString& destino, FalloDescarga* fallo,
                   Limites limites) {
    // Stands in for `fallo` when the caller passes none, so the code below can write the reason
    // without testing.
    FalloDescarga propio = FalloDescarga::no_valido;
    FalloDescarga& motivo = fallo ? *fallo : propio;
    motivo = FalloDescarga::no_valido;
    if (!libzip().abierta()) return false;
    int err = 0;
    const QByteArray nombre_zip = plataforma::ruta_para_c(archivo);
    // ZIP_CHECKCONS makes libzip check the archive's structure on opening, so an inconsistent one
    // fails here.
    Zip z(libzip().open(nombre_zip.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!z) return false;

    std::vector<Plan> plan;
    const zip_int64_t total = libzip().get_num_entries(z.get(), 0);
    if (total > limites.entradas) {
        motivo = FalloDescarga::demasiado_grande;
        return false;
    }
    qint64 anunciado = 0;
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t st;
        if (libzip().stat_index(z.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return false;
        const QString nombre = QString::fromUtf8(st.name);
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        if (libzip().file_get_external_attributes(z.get(), i, 0, &sistema, &atributos) != 0) {
            return false;
        }
        // What the archive says it holds is refused before anything is written.
        if (st.valid & ZIP_STAT_SIZE) {
            // Each size is capped at one over the limit, so a huge value can neither overflow the
            // sum nor turn negative: with a limit of 100, an entry announcing 2^63 bytes adds 101
            // and is refused.
            anunciado += qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(limites.bytes) + 1));
            if (anunciado > limites.bytes) {
                motivo = FalloDescarga::demasiado_grande;
                return false;
            }
        }
        // Archives made on Unix keep the mode in the upper 16 bits. A mode of 0120777 masks to
        // 0120000, a link, and is refused, as a link could lead later writes outside the
        // destination. 0100755 passes and keeps 0755.
        const unsigned modo = sistema == ZIP_OPSYS_UNIX ? atributos >> 16 : 0;
        if ((modo & TIPO) == ENLACE) return false;
        const std::optional<QString> ruta = ruta_interior(nombre);
        if (!ruta) return false;
        if (ruta->isEmpty()) continue;
        // Taken from the original name, because ruta_interior drops the trailing slash.
        const bool carpeta =
            nombre.endsWith(QLatin1Char('/')) || nombre.endsWith(QLatin1Char('\\'));
        plan.push_back({static_cast<zip_uint64_t>(i), *ruta, carpeta, modo & 0777});
    }

    // Nothing is deleted until every entry has passed, so a refused archive leaves the old folder
    // whole. A failure after this point leaves a partly filled one.
    QDir(destino).removeRecursively();
    const QDir raiz(destino);
    motivo = FalloDescarga::disco;
    if (!QDir().mkpath(destino)) return false;
    qint64 escritos = 0;
    for (const Plan& p : plan) {
        const QString ruta = raiz.filePath(p.ruta);
        // Set again for each entry, since escribir leaves no_valido behind even when it succeeds.
        motivo = FalloDescarga::disco;
        if (p.carpeta) {
            if (!QDir().mkpath(ruta)) return false;
            continue;
        }
        // The parent folder is made here because an archive may hold a file without an entry for
        // its folder.
        if (!QDir().mkpath(QFileInfo(ruta).absolutePath()) ||
            !escribir(z.get(), p, ruta, escritos, limites.bytes, motivo)) {
            return false;
        }
    }
    motivo = FalloDescarga::ninguno;
    return true;
}

}  // namespace updater
