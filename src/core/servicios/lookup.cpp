/*
 * Finds the flag, the photo and the registry data of a station from its callsign. bandera() looks
 * prefixes up in a table loaded once; foto() looks on disk first, then takes the address from the
 * station page, downloads the picture and stores it scaled; datos_call() scans the registry file
 * through buscar_registro() and remembers the answer. The photo and registry look-ups share the
 * maps in Caches under one mutex, which is released before any request or scan starts.
 */
#include "core/servicios/lookup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <future>
#include <mutex>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include "core/core.h"
#include "core/entorno.h"
#include "core/net/http.h"
#include "core/servicios/csv.h"
#include "core/servicios/documentos.h"
#include "core/servicios/pagina.h"
#include "core/texto.h"

namespace lookup {
namespace {

using namespace std::chrono_literals;

constexpr auto TIMEOUT_QRZ = 20s;
constexpr int LADO_FOTO = 100;
// A station page is tens of kilobytes and a photo a few hundred.
constexpr qint64 LIMITE_PAGINA = 4 << 20;
constexpr qint64 LIMITE_IMAGEN = 16 << 20;

// The caches outlive every worker thread: they are never destroyed, so a look-up still
// running while the process exits finds them intact.
struct Caches {
    // Guards the three maps below. It is not recursive: foto() must let go of it before calling
    // direccion_foto(), which locks it again.
    std::mutex mutex;
    // An empty address is an entry too: it says that the page was asked and gave no photo.
    QHash<QString, QString> direcciones_foto;
    // A key holding nothing is a remembered miss, unlike a key that is absent, which means the
    // file has not been searched for it yet.
    QHash<QString, std::optional<RegistroDmr>> registros;
    // The photo look-up of each callsign under way: a second one waits for its result
    // instead of asking the servers again.
    QHash<QString, std::shared_future<QString>> fotos_en_curso;
};

Caches& caches() {
    static Caches& c = *new Caches;
    return c;
}

// Prefix to flag number as text; an empty text for an entry that names no flag.
using TablaPrefijos = QHash<QString, QString>;

// Whole numbers are written without an exponent or a decimal point, so a flag number given as 12
// or as "12" yields the same file name. Other types give an empty text.
QString texto_de(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        const std::optional<qint64> entero = servicios::entero_exacto(d);
        return entero ? QString::number(*entero) : QString::number(d);
    }
    return {};
}

// An entry that is null, false, 0 or empty does not count as present.
bool presente(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return v.toBool();
        case QJsonValue::Double:
            return v.toDouble() != 0;
        case QJsonValue::String:
            return !v.toString().isEmpty();
        case QJsonValue::Array:
            return !v.toArray().isEmpty();
        case QJsonValue::Object:
            return !v.toObject().isEmpty();
        default:
            return false;
    }
}

TablaPrefijos cargar_prefijos() {
    TablaPrefijos tabla;
    QFile f(core::resource_path(QStringLiteral("DATA/prefix.json")));
    if (!f.open(QIODevice::ReadOnly)) return tabla;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // The lengths match the ones bandera() tries. An entry that does not count as present is
        // left out, so the search goes on to a shorter prefix; a present one without a flag number
        // is kept with an empty text, which ends the search.
        if (it.key().size() < 2 || it.key().size() > 4 || !presente(it.value())) continue;
        tabla.insert(it.key(), texto_de(it.value().toObject().value(QLatin1String("flag_no"))));
    }
    return tabla;
}

// The language runs this initialisation once even when several threads arrive together, and the
// table is only read afterwards, so it needs no lock.
const TablaPrefijos& prefijos() {
    static const TablaPrefijos& tabla = *new TablaPrefijos(cargar_prefijos());
    return tabla;
}

bool letras_y_digitos(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

QString pagina_qrz(const QString& call) {
    return entorno::o("URL_QRZ", QString::fromLatin1(URL_QRZ)) + call;
}

// The photo address of a callsign, from the cache or from its page.
QString direccion_foto(const QString& call) {
    Caches& c = caches();
    {
        std::lock_guard lock(c.mutex);
        const auto it = c.direcciones_foto.constFind(call);
        if (it != c.direcciones_foto.cend()) return *it;
    }
    const QString pagina = pagina_qrz(call);
    const http::Respuesta r =
        http::get(pagina, {}, {.timeout = TIMEOUT_QRZ, .limite = LIMITE_PAGINA});
    QString direccion;
    if (r.respondio() && r.status >= 200 && r.status < 300) {
        const QString src = src_de_mypic(r.cuerpo).trimmed();
        // The address in the page may be relative: "x.jpg" on the page /db/ABC becomes /db/x.jpg
        // on the same server.
        if (!src.isEmpty()) direccion = QUrl(pagina).resolved(QUrl(src)).toString();
    }
    std::lock_guard lock(c.mutex);
    // Failures are stored as well, so a callsign whose page gave no address is not asked again
    // during this run.
    c.direcciones_foto.insert(call, direccion);
    return direccion;
}

// The picture with four bytes per pixel, alpha (or padding) last in memory. The decoders'
// usual formats already are, and are not converted again.
QImage cuatro_bytes(QImage img) {
    switch (img.format()) {
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBX8888:
            return img;
        case QImage::Format_ARGB32:
        case QImage::Format_RGB32:
            if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) return img;
            [[fallthrough]];
        default:
            return img.convertToFormat(QImage::Format_RGBA8888);
    }
}

// Fetches, decodes, scales to 100x100 and stores the photo; false on any failure.
bool guardar_foto(const QString& direccion, const QString& archivo) {
    const http::Respuesta r =
        http::get(direccion, {}, {.timeout = TIMEOUT_QRZ, .limite = LIMITE_IMAGEN});
    if (!r.respondio() || r.status < 200 || r.status >= 300) return false;
    QBuffer datos;
    datos.setData(r.cuerpo);
    datos.open(QIODevice::ReadOnly);
    // QImageReader keeps Qt's allocation limit, so a small file claiming a huge picture
    // is refused before anything is allocated.
    QImageReader lector(&datos);
    // A picture that could not be decoded is null and stays null through the conversion, so one
    // test afterwards covers both steps.
    const QImage original = cuatro_bytes(lector.read());
    if (original.isNull()) return false;
    // Same format as the source, so the channel order carries over and the resizer need not know
    // whether red or blue comes first.
    QImage foto(LADO_FOTO, LADO_FOTO, original.format());
    // The 4 and the 3 say four channels with alpha at index 3, which is why cuatro_bytes() must
    // run first. Width and height are scaled separately, so a picture that is not square is
    // stretched.
    if (!stbir_resize_uint8_generic(original.constBits(), original.width(), original.height(),
                                    int(original.bytesPerLine()), foto.bits(), LADO_FOTO, LADO_FOTO,
                                    int(foto.bytesPerLine()), 4, 3, 0, STBIR_EDGE_CLAMP,
                                    STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr)) {
        return false;
    }
    if (!QDir().mkpath(QFileInfo(archivo).absolutePath())) return false;
    // Written aside and renamed: two look-ups of one station never mix their files.
    QSaveFile salida(archivo);
    // The file appears under its final name only at commit(). foto() relies on this when it takes
    // an existing file as a finished photo.
    return salida.open(QIODevice::WriteOnly) && foto.save(&salida, "PNG") && salida.commit();
}

QString a_texto(std::string_view v) {
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// Fields beyond the end of a short row read as empty texts, so such a row still gives a record.
// The texts are copies, which matters because the views in `campos` die with the reader.
RegistroDmr registro(const std::vector<std::string_view>& campos) {
    auto campo = [&](size_t i) { return i < campos.size() ? a_texto(campos[i]) : QString(); };
    const QChar espacio(QLatin1Char(' '));
    RegistroDmr r;
    r.id = campo(0);
    r.firstname = texto::primeros(campo(2) + espacio + campo(3), 40);
    r.street = texto::primeros(campo(4) + espacio + campo(5) + espacio + campo(6), 70);
    r.name = campo(2).trimmed();
    return r;
}

}  // namespace

std::optional<RegistroDmr> buscar_registro(const QString& ruta, const QString& callsign) {
    const QByteArray buscado = callsign.toUtf8();
    const std::string_view aguja(buscado.constData(), size_t(buscado.size()));
    // A miss, the usual case, needs no rows split.
    if (!LectorCsv::puede_contener(ruta, aguja)) return std::nullopt;
    LectorCsv lector(ruta);
    if (!lector.abierto()) return std::nullopt;
    std::vector<std::string_view> campos;
    // Only two fields are split per row, enough to compare the callsign in the second; completar()
    // splits the rest for the one row that matches. A read error ends the loop like the end of the
    // file and counts as a miss.
    while (lector.siguiente(campos, 2) == LectorCsv::Resultado::fila) {
        if (campos.empty()) continue;
        // An empty line is skipped, but a row with a single field ends the whole search.
        if (campos.size() == 1) return std::nullopt;
        if (campos[1] == aguja) {
            lector.completar(campos);
            return registro(campos);
        }
    }
    return std::nullopt;
}

QString USER_CSV() {
    return QDir(core::BASE_DIR()).filePath(QStringLiteral("DATABASE/user.csv"));
}
QString DIR_IMAGES() {
    return QDir(core::BASE_DIR()).filePath(QStringLiteral("IMAGES"));
}
QString FOTO_NO_QRZ() {
    return core::resource_path(QStringLiteral("FLAG/00.png"));
}

QString bandera(const QString& callsign) {
    const TablaPrefijos& tabla = prefijos();
    const QString call = callsign.toUpper();
    // The longest prefix wins: "ABCDE" is tried as "ABCD", "ABC" and "AB". The first one in the
    // table decides, even when its flag file does not exist.
    for (qsizetype largo : {4, 3, 2}) {
        const QString prefijo = call.left(largo);
        if (prefijo.size() < 2) break;
        const auto it = tabla.constFind(prefijo);
        if (it == tabla.cend()) continue;
        if (it->isEmpty()) return {};
        const QString ruta =
            core::resource_path(QStringLiteral("FLAG/") + *it + QStringLiteral(".png"));
        return QFileInfo::exists(ruta) ? ruta : QString();
    }
    return {};
}

QString foto(const QString& callsign) {
    const QString call = callsign.toUpper();
    if (call.isEmpty()) return {};
    // The callsign becomes part of a file name and of a page address, so one holding "/" or "."
    // goes no further.
    if (!letras_y_digitos(call)) return FOTO_NO_QRZ();
    QString archivo = QDir(DIR_IMAGES()).filePath(call + QStringLiteral(".png"));
    if (QFileInfo::exists(archivo)) return archivo;

    Caches& c = caches();
    // Used only by the caller that does the fetching. The shared future keeps the result alive for
    // the waiters after this promise is gone.
    std::promise<QString> promesa;
    std::shared_future<QString> otra;
    {
        // The look for a fetch under way and the entry of a new one happen under a single lock, so
        // two callers can never both register the same callsign.
        std::lock_guard lock(c.mutex);
        const auto it = c.fotos_en_curso.constFind(call);
        if (it != c.fotos_en_curso.cend()) {
            otra = *it;
        } else if (c.fotos_en_curso.size() >= FOTOS_A_LA_VEZ) {
            // The limit counts distinct callsigns. With four under way a fifth gets this answer at
            // once, while a second caller for one of the four has already been sent to wait.
            return FOTO_NO_QRZ();
        } else {
            c.fotos_en_curso.insert(call, promesa.get_future().share());
        }
    }
    // The wait comes after the lock is released; the fetching thread needs that mutex to finish,
    // so waiting under it would block both.
    if (otra.valid()) return otra.get();

    const QString direccion = direccion_foto(call);
    // When the download or the decoding fails, the address stays cached but no file exists, so a
    // later call tries the picture again without asking for the page.
    QString resultado =
        direccion.isEmpty() || !guardar_foto(direccion, archivo) ? FOTO_NO_QRZ() : archivo;
    {
        std::lock_guard lock(c.mutex);
        // The entry goes before the result is published. Callers that already hold the future
        // still get the value below, and newcomers find the file on disk or start afresh.
        c.fotos_en_curso.remove(call);
    }
    promesa.set_value(resultado);
    return resultado;
}

// The callsign is the key just as given, with no change of case, in line with the byte-for-byte
// comparison in buscar_registro().
std::optional<RegistroDmr> datos_call(const QString& callsign) {
    Caches& c = caches();
    {
        std::lock_guard lock(c.mutex);
        const auto it = c.registros.constFind(callsign);
        if (it != c.registros.cend()) return *it;
    }
    // Scanned without the lock, so other look-ups go on meanwhile. Two threads missing the same
    // callsign may both scan; the later insert simply replaces the earlier one.
    std::optional<RegistroDmr> r = buscar_registro(USER_CSV(), callsign);
    std::lock_guard lock(c.mutex);
    c.registros.insert(callsign, r);
    return r;
}

}  // namespace lookup
