/*
 * Runs blocking HTTPS transfers on libcurl: GET, form post and streamed download all end in
 * ejecutar, which sets up one handle per call, performs it and turns the outcome into a Respuesta.
 * While easy_perform runs, libcurl calls al_recibir_cabecera, al_recibir and al_progresar, which
 * share one Transferencia living on the stack of ejecutar. A callback that stops the transfer
 * first writes its reason in `motivo`; ejecutar reads it afterwards, together with the libcurl
 * code, to choose the Fallo and the error text.
 */
#include "core/net/http.h"

#include <QUrl>
#include <algorithm>
#include <memory>

#include "core/core.h"
#include "core/entorno.h"
#include "core/hilos/trabajos.h"
#include "core/net/libcurl.h"

namespace http {
namespace {

using Reloj = std::chrono::steady_clock;

// Serves both as the receive buffer asked of libcurl and as the largest piece handed to `bloque`.
constexpr size_t BLOQUE = 64 * 1024;

// Lets unique_ptr release the handle on every way out of ejecutar, early returns included.
struct BorrarEasy {
    void operator()(CURL* c) const { libcurl().easy_cleanup(c); }
};
struct BorrarLista {
    void operator()(curl_slist* l) const { libcurl().slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, BorrarEasy>;
using Lista = std::unique_ptr<curl_slist, BorrarLista>;

// What one transfer's callbacks share.
struct Transferencia {
    // Borrowed: the Easy of ejecutar owns the handle.
    CURL* easy = nullptr;
    std::chrono::milliseconds timeout{};
    // Moment at which the whole transfer must be over, set just before it starts.
    Reloj::time_point fin{};
    qint64 limite = LIMITE_CUERPO;
    // Last sign of life, renewed by headers, body and any movement of the byte counters; `timeout`
    // is measured from here.
    Reloj::time_point ultimo_dato = Reloj::now();
    // Counters seen at the last progress call; a difference from them is what counts as movement.
    curl_off_t visto_bajada = 0;
    curl_off_t visto_subida = 0;
    // Stays at `ninguno` unless a callback stops the transfer, which tells our own stops from
    // failures of libcurl.
    Fallo motivo = Fallo::ninguno;
    QByteArray cuerpo;
    // Counted apart from `cuerpo`, which stays empty while a body is streamed, so the limit holds
    // in both cases.
    qint64 recibido = 0;  // body bytes of the current answer
    const Flujo* flujo = nullptr;

    bool status_2xx() const {
        long status = 0;
        libcurl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status < 300;
    }
    // The announced length, checked with the first bytes: an answer that says it is too
    // large is refused before any of it is kept.
    bool anunciado_excesivo() const {
        // Stays at -1 when the server announces no length; `limite` is never negative, so such an
        // answer passes here and is held to the limit by the running count.
        curl_off_t largo = -1;
        libcurl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &largo);
        return largo > limite;
    }
};

// Returning `n` tells libcurl the data was taken; the error value makes it abort the transfer.
size_t al_recibir(char* datos, size_t, size_t n, void* ctx) {
    auto& t = *static_cast<Transferencia*>(ctx);
    t.ultimo_dato = Reloj::now();
    // Checked before anything is kept or passed on: with a limit of 100 and 90 bytes received, 10
    // more are accepted and 11 are refused.
    if ((t.recibido == 0 && t.anunciado_excesivo()) || t.recibido + qint64(n) > t.limite) {
        t.motivo = Fallo::demasiado_grande;
        return CURL_WRITEFUNC_ERROR;
    }
    t.recibido += qint64(n);
    if (t.flujo && t.flujo->bloque && t.status_2xx()) {
        // A delivery of 150 000 bytes would go out as pieces of 65 536, 65 536 and 18 928.
        for (size_t hecho = 0; hecho < n; hecho += BLOQUE) {
            const size_t largo = std::min(BLOQUE, n - hecho);
            if (!t.flujo->bloque(std::span<const char>(datos + hecho, largo))) {
                t.motivo = Fallo::cancelado;
                return CURL_WRITEFUNC_ERROR;
            }
        }
        return n;
    }
    // Reached by requests held in memory and by the non-2xx answers of a download, whose error
    // page is thus kept for the caller.
    t.cuerpo.append(datos, qsizetype(n));
    return n;
}

size_t al_recibir_cabecera(char* datos, size_t, size_t n, void* ctx) {
    auto& t = *static_cast<Transferencia*>(ctx);
    t.ultimo_dato = Reloj::now();
    // A new status line starts a new answer (after a redirect): what came before is not
    // the body of the last one.
    if (n >= 5 && std::equal(datos, datos + 5, "HTTP/")) {
        // The count restarts with the body, so each answer in a chain of redirects has the full
        // limit to itself.
        t.cuerpo.clear();
        t.recibido = 0;
    }
    return n;
}

// libcurl calls this during the transfer even when no data moves, which is what lets a silent
// connection be noticed. A non-zero return aborts.
int al_progresar(void* ctx, curl_off_t total, curl_off_t recibido, curl_off_t, curl_off_t subido) {
    auto& t = *static_cast<Transferencia*>(ctx);
    const auto ahora = Reloj::now();
    // Bytes sent count as well as bytes received, so a long post on a slow line is not taken for
    // silence.
    if (recibido != t.visto_bajada || subido != t.visto_subida) {
        t.visto_bajada = recibido;
        t.visto_subida = subido;
        t.ultimo_dato = ahora;
        if (t.flujo && t.flujo->progreso && t.status_2xx()) t.flujo->progreso(recibido, total);
    }
    // The program is ending: no transfer holds it up.
    if (parada_salida().is_set() || (t.flujo && t.flujo->cancelado && t.flujo->cancelado())) {
        t.motivo = Fallo::cancelado;
        return 1;
    }
    // Silence is tested before the deadline, so when both have run out the reason given is
    // `sin_datos`.
    if (ahora - t.ultimo_dato > t.timeout) {
        t.motivo = Fallo::sin_datos;
        return 1;
    }
    if (ahora > t.fin) {
        t.motivo = Fallo::plazo;
        return 1;
    }
    return 0;
}

// Our own reasons come first, since libcurl would describe those stops as a failed or aborted
// callback. Otherwise its detailed message is used, or the general text of the code when that
// buffer is empty.
QString texto_error(CURLcode codigo, const Transferencia& t, const char* detalle,
                    std::chrono::milliseconds plazo) {
    const double segundos = double(t.timeout.count()) / 1000.0;
    switch (t.motivo) {
        case Fallo::sin_datos:
            return QStringLiteral("No data received for %1 s").arg(segundos);
        case Fallo::plazo:
            return QStringLiteral("No complete answer within %1 s")
                .arg(double(plazo.count()) / 1000.0);
        case Fallo::cancelado:
            return QStringLiteral("Transfer cancelled");
        case Fallo::demasiado_grande:
            return QStringLiteral("Answer larger than %1 bytes").arg(t.limite);
        case Fallo::red:
        case Fallo::ninguno:
            break;
    }
    if (detalle && *detalle) return QString::fromUtf8(detalle);
    return QString::fromUtf8(libcurl().easy_strerror(codigo));
}

// Keeps the order and any repeated names. A space becomes %20, not a plus sign: a="1 2" and b="&"
// give "a=1%202&b=%26".
QByteArray codificar(const Campos& campos) {
    QByteArray salida;
    for (const auto& [clave, valor] : campos) {
        if (!salida.isEmpty()) salida += '&';
        salida += QUrl::toPercentEncoding(clave) + '=' + QUrl::toPercentEncoding(valor);
    }
    return salida;
}

// A null `formulario` makes it a GET and a null `flujo` keeps the body in memory. Both are
// borrowed until the call returns.
Respuesta ejecutar(const QString& url, const Opciones& o, const Flujo* flujo,
                   const QByteArray* formulario) {
    Respuesta r;
    const LibCurl& api = libcurl();
    if (!api.abierta()) {
        r.error = api.error;
        return r;
    }
    Easy easy(api.easy_init());
    if (!easy) {
        r.error = QStringLiteral("Could not start a transfer");
        return r;
    }
    CURL* c = easy.get();
    Transferencia t;
    t.easy = c;
    // Raised to at least 1 ms, because libcurl reads a connection time-out of zero as its own
    // default.
    t.timeout = std::max(o.timeout, std::chrono::milliseconds(1));
    const auto plazo = std::max(o.plazo, std::chrono::milliseconds(1));
    t.limite = std::max<qint64>(o.limite, 0);
    t.flujo = flujo;
    // libcurl writes here during the transfer, so the buffer has to live as long as the handle
    // uses it.
    char detalle[CURL_ERROR_SIZE] = {};

    const QByteArray direccion = url.toUtf8();
    const QByteArray agente = QByteArray("Dravik/") + core::APP_VERSION;
    const QByteArray ca = entorno::valor("CA_BUNDLE").toLocal8Bit();
    api.easy_setopt(c, CURLOPT_URL, direccion.constData());
    // Keeps libcurl from using signals for its time-outs, which would be unsafe with transfers on
    // several threads.
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, detalle);
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, o.redirecciones ? 1L : 0L);
    api.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty()) {
        // The test bundle replaces the system's trust store rather than adding to it.
        api.easy_setopt(c, CURLOPT_CAINFO, ca.constData());
        api.easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    api.easy_setopt(c, CURLOPT_USERAGENT, agente.constData());
    api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(t.timeout, plazo).count()));
    // Our own check below says why; this one also holds where no callback runs.
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, long(plazo.count()) + 2000L);
    api.easy_setopt(c, CURLOPT_BUFFERSIZE, long(BLOQUE));
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, al_recibir);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &t);
    api.easy_setopt(c, CURLOPT_HEADERFUNCTION, al_recibir_cabecera);
    api.easy_setopt(c, CURLOPT_HEADERDATA, &t);
    // Progress calls are off by default; without this line, al_progresar would not run and
    // cancelling, silence and the deadline would go unchecked.
    api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, al_progresar);
    api.easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    // Has to outlive the transfer, because libcurl keeps the pointer to the list and does not copy
    // it.
    Lista cabeceras;
    if (formulario) {
        // The size goes first: the next option copies the body at once and needs to know how many
        // bytes to take.
        api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(formulario->size()));
        api.easy_setopt(c, CURLOPT_COPYPOSTFIELDS, formulario->constData());
        // Servers that ignore "Expect: 100-continue" would cost a second per post.
        cabeceras.reset(api.slist_append(nullptr, "Expect:"));
        api.easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.get());
    }

    // Both clocks start here, so the set-up above does not use up any of the time allowed.
    t.ultimo_dato = Reloj::now();
    t.fin = t.ultimo_dato + plazo;
    const CURLcode codigo = api.easy_perform(c);
    long status = 0;
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Kept even when the transfer fails later, so a status of 200 alone does not mean a whole
    // answer; `respondio` tells.
    r.status = int(status);
    r.cuerpo = std::move(t.cuerpo);
    if (codigo != CURLE_OK) {
        // No callback asked to stop, so libcurl ended it: its own time-out counts as `plazo`,
        // anything else as `red`.
        if (t.motivo == Fallo::ninguno)
            t.motivo = codigo == CURLE_OPERATION_TIMEDOUT ? Fallo::plazo : Fallo::red;
        r.fallo = t.motivo;
        r.error = texto_error(codigo, t, detalle, plazo);
        // Half an answer is no answer.
        r.cuerpo.clear();
    }
    return r;
}

// Adds to a query already in the address: "/a" with x=1 gives "/a?x=1", and "/a?y=2" gives
// "/a?y=2&x=1".
QString con_consulta(const QString& url, const Campos& query) {
    if (query.isEmpty()) return url;
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QString::fromLatin1(codificar(query));
}

}  // namespace

void iniciar() {
    libcurl();
}

Respuesta get(const QString& url, const Campos& query, const Opciones& opciones) {
    return ejecutar(con_consulta(url, query), opciones, nullptr, nullptr);
}

// A caller that names only the wait for data gets a deadline of two such waits, never less
// than PLAZO: a server slow to start still gets its time, a drip still ends.
namespace {
// A wait of 10 s keeps the 30 s of PLAZO, as two waits make only 20; one of 60 s gives a deadline
// of 120 s.
Opciones con_timeout(std::chrono::milliseconds timeout) {
    return Opciones{.timeout = timeout, .plazo = std::max(PLAZO, 2 * timeout)};
}
}  // namespace

Respuesta get(const QString& url, const Campos& query, std::chrono::milliseconds timeout) {
    return get(url, query, con_timeout(timeout));
}

// The encoded body is a local that ejecutar points to, which works because the call blocks until
// the transfer is over.
Respuesta post_form(const QString& url, const Campos& campos, const Opciones& opciones) {
    const QByteArray cuerpo = codificar(campos);
    return ejecutar(url, opciones, nullptr, &cuerpo);
}

Respuesta post_form(const QString& url, const Campos& campos, std::chrono::milliseconds timeout) {
    return post_form(url, campos, con_timeout(timeout));
}

// `flujo` is used by address and its functions run inside this call, on the caller's thread, so a
// slow one holds up the transfer.
Respuesta descargar(const QString& url, const Flujo& flujo, const Opciones& opciones) {
    return ejecutar(url, opciones, &flujo, nullptr);
}

Respuesta descargar(const QString& url, const Flujo& flujo, std::chrono::milliseconds timeout) {
    return descargar(url, flujo, con_timeout(timeout));
}

}  // namespace http
