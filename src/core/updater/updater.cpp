/*
 * Carries an update from the published manifest to the started new version. consultar fetches and
 * compares, paquete_para picks the package, descargar streams it to disk while hashing and then
 * prepares a start command, and iniciar_pendiente starts that command. On Windows the command
 * starts the unpacked copy, whose part is to run aplicar over the installation; on Linux the
 * AppImage has already been replaced by then. The prepared command is shared between threads
 * behind g_mutex. consultar deletes the download folder, so it belongs before descargar, not
 * between that and iniciar_pendiente.
 */
#include "core/updater/updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/core.h"
#include "core/entorno.h"
#include "core/net/http.h"
#include "core/plataforma/plataforma.h"
#include "core/updater/desempaquetar.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// Taken while static objects are made, before main() can change anything.
const QProcessEnvironment& entorno_inicial() {
    static const QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    return e;
}
// The comma expression calls the function only for its effect: the static inside it is filled
// during static initialization instead of at the first later use.
[[maybe_unused]] const bool g_entorno_tomado = (entorno_inicial(), true);

// Guards g_pendiente, which descargar sets on a worker thread while other threads may read or take
// it.
std::mutex g_mutex;
std::optional<Orden> g_pendiente;

// Goes through UTF-16 so that names outside ASCII survive on Windows, where a narrow string would
// be read in the system's code page.
fs::path ruta(const QString& s) {
    return fs::path(s.toStdU16String());
}

// The AppImage this program runs from, or an empty text.
QString appimage(const Instalacion& inst) {
    if (inst.sistema != Sistema::linux_) return {};
    const QString imagen = inst.entorno.value(QStringLiteral("APPIMAGE"));
    const QString montaje = inst.entorno.value(QStringLiteral("APPDIR"));
    if (imagen.isEmpty() || montaje.isEmpty() || !QFileInfo(imagen).isFile()) return {};
    // The closing slash keeps "/tmp/ab/prog" from counting as inside "/tmp/a". A folder that does
    // not exist has an empty canonical path, leaving just "/", which every absolute path starts
    // with; the size test below rejects that.
    const QString dentro = QDir(montaje).canonicalPath() + QLatin1Char('/');
    if (dentro.size() < 2 || !QFileInfo(inst.ejecutable).canonicalFilePath().startsWith(dentro)) {
        return {};
    }
    return QFileInfo(imagen).absoluteFilePath();
}

// The package manager that put this copy in place replaces it, never the program.
bool gestionada(const Instalacion& inst) {
    return core::instalado(QFileInfo(inst.ejecutable).absolutePath());
}

QString dir_update(const Instalacion& inst) {
    return QDir(inst.carpeta).filePath(QString::fromLatin1(DIR_UPDATE));
}

// Over-long fields are dropped, so the download refuses the package instead of sending or
// comparing them.
std::optional<Paquete> leer_paquete(const QJsonValue& v) {
    // toObject gives an empty object for a missing key, null or any other type, so all of these
    // mean "no package", just as {} does.
    const QJsonObject o = v.toObject();
    if (o.isEmpty()) return std::nullopt;
    Paquete p{o.value(QStringLiteral("url")).toString(),
              o.value(QStringLiteral("sha256")).toString()};
    if (p.url.size() > LARGO_URL) p.url.clear();
    if (p.sha256.size() > 64) p.sha256.clear();
    return p;
}

QString recortar_notas(QString notas) {
    if (notas.size() <= LARGO_NOTAS) return notas;
    // One place is kept for the "…": 2500 characters become 1999 plus the sign, 2000 in all, or
    // 1999 in all when the cut would split a surrogate pair.
    qsizetype corte = LARGO_NOTAS - 1;
    if (notas.at(corte - 1).isHighSurrogate()) --corte;  // never half a character
    notas.truncate(corte);
    return notas + QChar(0x2026);
}

// The whole-transfer deadline of a package: an hour is a slow line's worth of the largest.
constexpr auto PLAZO_PAQUETE = std::chrono::hours(1);

FalloDescarga fallo_de_archivo(const QFile& f) {
    // Qt reports a full disk, and no other write failure, as a resource error.
    return f.error() == QFileDevice::ResourceError ? FalloDescarga::disco_lleno
                                                   : FalloDescarga::disco;
}

void fijar_pendiente(std::optional<Orden> orden) {
    std::lock_guard lock(g_mutex);
    g_pendiente = std::move(orden);
}

// Only 2xx counts; a redirect or an error page that did arrive is still a failure.
bool es_exito(const http::Respuesta& r) {
    return r.respondio() && r.status / 100 == 2;
}

// Linux: the verified file replaces the AppImage in one rename; the running program keeps
// the file it was started from.
std::optional<Orden> preparar_appimage(const QString& nuevo, const QString& imagen) {
    std::error_code ec;
    // The permission is set before the rename, so the file under the AppImage's name is executable
    // from the first moment. If this fails, the old AppImage is still untouched.
    fs::permissions(ruta(nuevo), fs::perms(0755), ec);
    if (ec) return std::nullopt;
    // Both names lie in the same folder (descargar only appends ".nuevo"), so the rename stays
    // within one file system and needs no copy.
    fs::rename(ruta(nuevo), ruta(imagen), ec);
    if (ec) return std::nullopt;
    return Orden{imagen, {}};
}

// Windows: the archive is unpacked into _update/nuevo, where the executable lies at the top
// level or one folder down.
std::optional<Orden> preparar_zip(const QString& zip, const Instalacion& inst,
                                  FalloDescarga& fallo) {
    const QDir nuevo(QDir(dir_update(inst)).filePath(QStringLiteral("nuevo")));
    fallo = FalloDescarga::no_valido;
    if (!desempaquetar(zip, nuevo.path(), &fallo)) return std::nullopt;
    // Set again because the call above had `fallo` to write to; from here on the only failure left
    // is an archive without the executable.
    fallo = FalloDescarga::no_valido;
    const QString nombre = QFileInfo(inst.ejecutable).fileName();
    // The new version is told which installation to replace, since it runs from the unpacking
    // folder and not from there.
    const Orden plantilla{{}, {QStringLiteral("--actualizar"), inst.carpeta}};
    if (QFileInfo(nuevo.filePath(nombre)).isFile()) {
        return Orden{nuevo.absoluteFilePath(nombre), plantilla.argumentos};
    }
    // Only real folders are searched, hidden ones included, and only one level down:
    // nuevo/x/prog.exe is found, nuevo/x/y/prog.exe is not.
    const auto entradas = nuevo.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& e : entradas) {
        const QFileInfo candidato(QDir(e.absoluteFilePath()).filePath(nombre));
        if (candidato.isFile()) return Orden{candidato.absoluteFilePath(), plantilla.argumentos};
    }
    return std::nullopt;
}

// Streams the package into `destino`; true when it arrived whole, uncancelled, and its
// digest is exactly the published one.
bool bajar(const Paquete& paquete, const QString& destino, const std::function<void(int)>& progreso,
           const std::atomic<bool>& cancelar, FalloDescarga& fallo) {
    QFile f(destino);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fallo = fallo_de_archivo(f);
        return false;
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 cuenta = 0;
    qint64 total = 0;
    // Starts below 0 so that 0 % is reported too.
    int ultimo = -1;
    // Tells a failed write from a failed transfer, since both end with an unsuccessful answer.
    bool escrito = true;
    // The total may come after the first blocks: the percentage is looked at both when a
    // block is written and when the total is told.
    const auto informar = [&] {
        if (total <= 0 || !progreso) return;
        // Rounded down: 1 of 3 bytes gives 33. The cap covers a server that sends more than it
        // told. LIMITE_PAQUETE bounds the count, so the product is far from overflowing.
        const int pct = int(std::min<qint64>(100, cuenta * 100 / total));
        if (pct != ultimo) {
            ultimo = pct;
            progreso(pct);
        }
    };
    http::Flujo flujo;
    flujo.progreso = [&](qint64, qint64 t) {
        total = t;
        informar();
    };
    // Also asked while no data comes, so a cancel does not wait for a stalled server.
    flujo.cancelado = [&] { return cancelar.load(); };
    flujo.bloque = [&](std::span<const char> b) {
        if (cancelar.load()) return false;
        if (f.write(b.data(), qint64(b.size())) != qint64(b.size())) {
            escrito = false;
            return false;
        }
        // Hashes just the bytes that were written, in the order they came, so the file need not be
        // read again afterwards.
        digest.addData(QByteArrayView(b.data(), qsizetype(b.size())));
        cuenta += qint64(b.size());
        informar();
        return true;
    };
    const http::Respuesta r = http::descargar(
        paquete.url, flujo,
        {.timeout = std::chrono::seconds(30), .plazo = PLAZO_PAQUETE, .limite = LIMITE_PAQUETE});
    // Flushed here because close() ignores the errors of its own flush. It must also precede
    // a_disco, which works on the handle and knows nothing of data still in Qt's buffer.
    escrito = escrito && f.flush();
    if (!escrito) fallo = fallo_de_archivo(f);
    if (escrito && !plataforma::a_disco(f.handle())) {
        escrito = false;
        fallo = errno == ENOSPC ? FalloDescarga::disco_lleno : FalloDescarga::disco;
    }
    f.close();
    // Disk failures are settled before the answer is looked at, otherwise a full disk would be
    // reported as a network failure. A cancel sets no kind of its own and leaves `fallo` as it
    // was.
    if (!escrito || cancelar.load()) return false;
    if (!es_exito(r)) {
        fallo = r.fallo == http::Fallo::demasiado_grande ? FalloDescarga::demasiado_grande
                                                         : FalloDescarga::red;
        return false;
    }
    // Counts only when the digests differ. toHex writes lowercase, so the published digest has to
    // be lowercase to match.
    fallo = FalloDescarga::no_valido;
    return QString::fromLatin1(digest.result().toHex()) == paquete.sha256;
}

bool conservado(const fs::path& nombre) {
    const QString n = QString::fromStdU16String(nombre.u16string());
    return std::any_of(std::begin(CONSERVAR), std::end(CONSERVAR), [&](const char* c) {
        return n.compare(QLatin1String(c), Qt::CaseInsensitive) == 0;
    });
}

// Replaces `destino` by a copy of `origen` with its time and permission bits, through a
// temporary file beside it, so a failed copy never leaves a half-written file.
bool reemplazar(const fs::path& origen, const fs::path& destino) {
    // Beside the target, so the final rename stays within one file system.
    fs::path tmp = destino;
    tmp += ".dravik-nuevo";
    std::error_code ec;
    // A leftover of an interrupted run would make copy_file fail, as it does not overwrite by
    // default. An error here is dropped: the next call sets `ec` anew.
    fs::remove(tmp, ec);
    const fs::file_time_type hora = fs::last_write_time(origen, ec);
    const fs::perms permisos = ec ? fs::perms::unknown : fs::status(origen, ec).permissions();
    if (!ec) fs::copy_file(origen, tmp, ec);
    if (!ec) fs::last_write_time(tmp, hora, ec);
    if (!ec) fs::permissions(tmp, permisos, ec);
    if (!ec) fs::rename(tmp, destino, ec);
    // Any failed step above skips the later ones and leads to the clean-up below, with `destino`
    // still as it was, so the caller can simply try again.
    if (!ec) return true;
    fs::remove(tmp, ec);
    return false;
}

// Merges the folder `origen` into `destino`; false at the first entry that fails.
bool copiar(const fs::path& origen, const fs::path& destino, bool raiz) {
    std::error_code ec;
    // A folder that cannot be opened sets `ec`, which skips the loop and makes the result false.
    fs::directory_iterator it(origen, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        // Only at the top level: the installation's own "config.ini" is kept, but "sub/config.ini"
        // is replaced like any other file.
        if (raiz && conservado(p.filename())) continue;
        // Does not follow links, so a link to a folder is not walked into.
        const fs::file_status st = it->symlink_status(ec);
        if (ec) return false;
        const fs::path d = destino / p.filename();
        if (fs::is_directory(st)) {
            // An existing folder is no error, which is what merges the two trees.
            fs::create_directory(d, ec);
            if (ec || !copiar(p, d, false)) return false;
        } else if (fs::is_regular_file(st) && !reemplazar(p, d)) {
            return false;
        }
        // Links and special files are never part of a package we unpacked.
    }
    return !ec;
}

}  // namespace

Instalacion instalacion_actual() {
    Instalacion i;
    switch (plataforma::actual()) {
        case plataforma::Sistema::windows:
            i.sistema = Sistema::windows;
            break;
        case plataforma::Sistema::linux_:
            i.sistema = Sistema::linux_;
            break;
        default:
            break;  // no package of its own
    }
    i.carpeta = core::BASE_DIR();
    i.ejecutable = plataforma::ejecutable();
    i.entorno = entorno_inicial();
    return i;
}

Version numero(const QString& texto) {
    Version v;
    for (const QString& parte : texto.split(QLatin1Char('.'))) {
        // Checked separately because toULongLong also accepts a sign and surrounding blanks, as in
        // "+1". It still catches what does not fit 64 bits. One bad part voids the whole text:
        // "1.2b" gives the empty sequence, not {1}.
        const bool digitos =
            !parte.isEmpty() && std::all_of(parte.begin(), parte.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
        bool ok = false;
        const std::uint64_t n = parte.toULongLong(&ok);
        if (!digitos || !ok) return {};
        v.push_back(n);
    }
    return v;
}

// Compares numbers, not text: "1.10" is newer than "1.9", and "1.2.0" newer than "1.2". Text that
// numero rejects is never newer than anything.
bool es_mas_nueva(const QString& version, const QString& actual) {
    return numero(actual) < numero(version);
}

std::optional<Manifiesto> leer_manifiesto(const QByteArray& cuerpo) {
    const QJsonDocument doc = QJsonDocument::fromJson(cuerpo);
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    Manifiesto m;
    m.version = o.value(QStringLiteral("version")).toString();
    if (m.version.size() > LARGO_VERSION) return std::nullopt;
    m.notas = recortar_notas(o.value(QStringLiteral("notas")).toString());
    m.windows = leer_paquete(o.value(QStringLiteral("windows")));
    m.linux_ = leer_paquete(o.value(QStringLiteral("linux")));
    return m;
}

std::optional<Manifiesto> consultar(const Instalacion& inst) {
    // Runs even when the check then fails or finds nothing new. On Windows this deletes the
    // program that a pending command would start.
    limpiar(inst);
    const QString url = entorno::o("URL_MANIFIESTO", QString::fromLatin1(URL_MANIFIESTO));
    const http::Respuesta r =
        http::get(url, {}, {.timeout = std::chrono::seconds(15), .limite = LIMITE_MANIFIESTO});
    if (!es_exito(r)) return std::nullopt;
    std::optional<Manifiesto> m = leer_manifiesto(r.cuerpo);
    if (!m || !es_mas_nueva(m->version, QString::fromLatin1(core::APP_VERSION))) {
        return std::nullopt;
    }
    return m;
}

std::optional<QString> plataforma(const Instalacion& inst) {
    if (gestionada(inst)) return std::nullopt;
    switch (inst.sistema) {
        case Sistema::windows: {
            const QDir dir = QFileInfo(inst.ejecutable).absoluteDir();
            if (QFileInfo(dir.filePath(QString::fromLatin1(MARCA_WINDOWS))).isFile()) {
                return QStringLiteral("windows");
            }
            return std::nullopt;
        }
        case Sistema::linux_: {
            const QString imagen = appimage(inst);
            // The folder matters, not the image file: the download is written beside the image and
            // then renamed over it, and both need write access to the folder.
            if (!imagen.isEmpty() && QFileInfo(QFileInfo(imagen).absolutePath()).isWritable()) {
                return QStringLiteral("linux");
            }
            return std::nullopt;
        }
        case Sistema::otro:
            break;
    }
    return std::nullopt;
}

std::optional<Paquete> paquete_para(const Manifiesto& m, const Instalacion& inst) {
    const std::optional<QString> p = plataforma(inst);
    if (p == QLatin1String("windows")) return m.windows;
    if (p == QLatin1String("linux")) return m.linux_;
    return std::nullopt;
}

void limpiar(const Instalacion& inst) {
    std::error_code ec;
    fs::remove_all(ruta(dir_update(inst)), ec);
    if (const QString imagen = appimage(inst); !imagen.isEmpty()) {
        fs::remove(ruta(imagen + QStringLiteral(".nuevo")), ec);
    }
}

bool descargar(const Paquete& paquete, const std::function<void(int)>& progreso,
               const std::atomic<bool>& cancelar, const Instalacion& inst, FalloDescarga* fallo) {
    // Forgets an earlier command first, because its files are about to be overwritten or deleted.
    fijar_pendiente(std::nullopt);
    FalloDescarga motivo = FalloDescarga::no_valido;
    QString destino;
    const QString imagen = appimage(inst);
    if (inst.sistema == Sistema::windows) {
        destino = QDir(dir_update(inst)).filePath(QStringLiteral("paquete.zip"));
    } else if (!imagen.isEmpty()) {
        destino = imagen + QStringLiteral(".nuevo");
    }
    // Fields that leer_paquete emptied for being too long end here: an empty digest is refused,
    // and an empty address has no "https" scheme. An empty `destino` means neither Windows nor a
    // running AppImage.
    const bool valido = !destino.isEmpty() && !gestionada(inst) && !paquete.sha256.isEmpty() &&
                        QUrl(paquete.url).scheme() == QLatin1String("https");
    if (valido && QDir().mkpath(QFileInfo(destino).absolutePath()) &&
        bajar(paquete, destino, progreso, cancelar, motivo)) {
        // Stands for a failed preparar_appimage, which reports no kind; preparar_zip sets its own.
        motivo = FalloDescarga::disco;
        fijar_pendiente(inst.sistema == Sistema::windows ? preparar_zip(destino, inst, motivo)
                                                         : preparar_appimage(destino, imagen));
    }
    // The pending command is the single sign of success, so every failed step above comes together
    // here.
    if (!pendiente()) {
        limpiar(inst);
        if (fallo) *fallo = motivo;
        return false;
    }
    if (fallo) *fallo = FalloDescarga::ninguno;
    return true;
}

std::optional<Orden> pendiente() {
    std::lock_guard lock(g_mutex);
    return g_pendiente;
}

bool iniciar_pendiente(const Instalacion& inst) {
    std::optional<Orden> orden;
    {
        std::lock_guard lock(g_mutex);
        // Taken out under the lock and started after it, so two callers cannot start it twice and
        // nobody waits for the start. A failed start is not tried again.
        orden.swap(g_pendiente);
    }
    return orden && iniciar_separado(*orden, QDir::currentPath(), entorno_para_hijo(inst.entorno));
}

Traspaso aplicar(const QString& instalacion, const Instalacion& inst, Reintentos reintentos) {
    const QString destino = QDir(instalacion).absolutePath();
    const QFileInfo propio(inst.ejecutable);
    Traspaso t;
    // At least one attempt, with a pause before each further one: the defaults make 60 attempts
    // with 59 pauses, about a minute besides the copying.
    while (t.intentos < std::max(1, reintentos.intentos)) {
        if (t.intentos > 0) std::this_thread::sleep_for(reintentos.pausa);
        ++t.intentos;
        // Each attempt starts over from the first entry; files already replaced are just replaced
        // again.
        if (copiar(ruta(propio.absolutePath()), ruta(destino), true)) {
            t.copiado = true;
            break;
        }
    }
    // Assumes the installed executable has the same file name as this one, as preparar_zip does
    // when it looks for it.
    const Orden instalado{QDir(destino).filePath(propio.fileName()), {}};
    t.iniciado = iniciar_separado(instalado, destino, entorno_para_hijo(inst.entorno));
    return t;
}

}  // namespace updater
