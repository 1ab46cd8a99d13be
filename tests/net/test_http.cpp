/*
 * Checks the http functions against local HTTPS servers that can be told to stall, drip, cut off,
 * redirect or send too much. A test registers answers by path, makes the call, then compares the
 * result with what the server recorded. The result keeps two things apart: respondio() says
 * whether a complete HTTP answer came back, whatever its status, and otherwise the call failed,
 * with fallo giving the kind where a test asks for it. Downloads go through Recogida, which
 * gathers the streamed blocks and the progress figures. Time limits in the checks are loose upper
 * bounds, so a busy machine does not fail them.
 */
#include "core/net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/https/autoridad.h"
#include "support/https/servidor_https.h"

using namespace std::chrono_literals;
using prueba::Respuesta;
using prueba::ServidorHttps;

namespace {

using Reloj = std::chrono::steady_clock;

class Http : public ::testing::Test {
protected:
    void SetUp() override { prueba::Autoridad::global(); }
};

TEST_F(Http, GetSendsEncodedQueryAndReturnsStatusAndBody) {
    ServidorHttps srv("127.0.2.1");
    srv.ruta("/api/dmr/user/", Respuesta::json(R"({"count":0})"));
    // The value mixes characters with a meaning of their own in a URL (&, =, +, / and ?) with a
    // space and a non-ASCII letter. The decoded parameter must equal it exactly, which fails if
    // any of them is sent bare and misread.
    const auto r =
        http::get(srv.url("/api/dmr/user/"), {{"callsign", "EA1 ABC&x=1+ñ/?"}, {"vacio", ""}});
    ASSERT_TRUE(r.respondio()) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.cuerpo, R"({"count":0})");
    const auto ps = srv.peticiones();
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].metodo, "GET");
    EXPECT_EQ(ps[0].parametro("callsign"), QStringLiteral("EA1 ABC&x=1+ñ/?"));
    // A field with an empty value is still sent, as a name followed by =.
    EXPECT_TRUE(ps[0].consulta.contains("vacio="));
    EXPECT_FALSE(ps[0].cabeceras.value("user-agent").isEmpty());
}

TEST_F(Http, StatusCodesComeBackAsAnswers) {
    ServidorHttps srv("127.0.2.2");
    for (int status : {201, 204, 301, 404, 500, 503}) {
        Respuesta r;
        r.status = status;
        // A 204 answer has no body in HTTP, so it is the one status without text.
        r.cuerpo = status == 204 ? QByteArray() : "cuerpo " + QByteArray::number(status);
        srv.ruta(QStringLiteral("/s%1").arg(status), r);
    }
    // Error statuses count as answers, not as failures. The 301 here carries no Location, so there
    // is nothing to follow and it comes back as it is.
    for (int status : {201, 204, 301, 404, 500, 503}) {
        SCOPED_TRACE(status);
        const auto r = http::get(srv.url(QStringLiteral("/s%1").arg(status)));
        ASSERT_TRUE(r.respondio()) << r.error.toStdString();
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.cuerpo, status == 204 ? QByteArray() : "cuerpo " + QByteArray::number(status));
    }
}

TEST_F(Http, PostSendsFormFields) {
    ServidorHttps srv("127.0.2.3");
    srv.ruta("/api/crear-actividad/", Respuesta::json("{}", 200));
    // The values hold the characters that form encoding has to escape: &, =, %, quotes, a line
    // break and accented letters. The server decodes them, and the result must equal these fields.
    const http::Campos campos{{"date", "01/02/2024"},
                              {"lugar", "SALA & CO"},
                              {"actividad", "Activación = 100% \"QRV\"\nlínea 2"}};
    const auto r = http::post_form(srv.url("/api/crear-actividad/"), campos, 30s);
    ASSERT_TRUE(r.respondio()) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    const auto ps = srv.peticiones();
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].metodo, "POST");
    EXPECT_EQ(ps[0].cabeceras.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(ps[0].formulario(), campos);
}

TEST_F(Http, RedirectsAreFollowedToHttpsOnly) {
    ServidorHttps srv("127.0.2.4");
    srv.ruta("/final", Respuesta::json("[1]"));
    srv.ruta("/a-https", Respuesta::redireccion(srv.url("/final"), 301));
    // Points at the same server and port, differing from the accepted redirect in its scheme, so a
    // refusal is due to the scheme.
    srv.ruta("/a-http",
             Respuesta::redireccion(QStringLiteral("http://127.0.2.4:%1/final").arg(srv.puerto())));
    srv.ruta("/a-file", Respuesta::redireccion(QStringLiteral("file:///etc/passwd")));

    const auto bien = http::get(srv.url("/a-https"));
    ASSERT_TRUE(bien.respondio()) << bien.error.toStdString();
    EXPECT_EQ(bien.status, 200);
    EXPECT_EQ(bien.cuerpo, "[1]");
    EXPECT_EQ(srv.contar("/final"), 1);

    for (const char* ruta : {"/a-http", "/a-file"}) {
        SCOPED_TRACE(ruta);
        const auto mal = http::get(srv.url(ruta));
        EXPECT_FALSE(mal.respondio());
        EXPECT_NE(mal.cuerpo, "[1]");
    }
    // Still 1, from the https redirect above: neither of the refused ones reached the final page.
    EXPECT_EQ(srv.contar("/final"), 1);
}

TEST_F(Http, UntrustedPeersAndOtherSchemesAreRefused) {
    // Declared before the server that holds a pointer to it, so it is destroyed after that server.
    prueba::Autoridad extrana;
    ServidorHttps otra_ca("127.0.2.5", {&extrana, {}});
    ServidorHttps otro_nombre("127.0.2.6", {nullptr, {"127.0.2.7", "example.org"}});
    for (ServidorHttps* s : {&otra_ca, &otro_nombre}) s->ruta("/x", Respuesta::json("[]"));

    // The http and ftp rows use the port of a server that is running, so their failure cannot be
    // put down to nobody listening there.
    const struct {
        const char* caso;
        QString url;
    } casos[] = {
        {"certificate from an unknown CA", otra_ca.url("/x")},
        {"certificate for another name", otro_nombre.url("/x")},
        {"plain http", QStringLiteral("http://127.0.2.5:%1/x").arg(otra_ca.puerto())},
        {"ftp", QStringLiteral("ftp://127.0.2.5:%1/x").arg(otra_ca.puerto())},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto r = http::get(c.url, {}, 5s);
        EXPECT_FALSE(r.respondio());
        // Without an answer the status is 0, which no HTTP reply uses, and nothing partial is
        // handed over.
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.cuerpo.isEmpty());
    }
    // The refusal must come before the request is sent: neither server saw one.
    EXPECT_EQ(otra_ca.contar("/x") + otro_nombre.contar("/x"), 0);
}

TEST_F(Http, NoServerGivesATransportError) {
    // Bind and close at once: the port is then (almost surely) closed.
    quint16 puerto;
    {
        // The inner block destroys the server before the call, and only its port number is kept.
        ServidorHttps srv("127.0.2.8");
        puerto = srv.puerto();
    }
    const auto r = http::get(QStringLiteral("https://127.0.2.8:%1/").arg(puerto), {}, 5s);
    EXPECT_FALSE(r.respondio());
    EXPECT_EQ(r.status, 0);
}

// A stalled server ends the call within (about) its time-out; a slow server that keeps
// sending does not, however long the whole answer takes.
TEST_F(Http, TimeoutBoundsEachWaitForData) {
    // Three servers: one silent before the header, one that stops after 300 of its 1000 bytes, and
    // one that sends a byte every 300 ms.
    ServidorHttps srv("127.0.2.9");
    Respuesta sin_cabecera;
    sin_cabecera.demora = 60s;
    Respuesta a_medias;
    a_medias.cuerpo = QByteArray(1000, 'x');
    a_medias.estancar_en = 300;
    Respuesta goteo;
    goteo.cuerpo = QByteArray(12, 'g');
    goteo.bloque = 1;
    goteo.pausa = 300ms;  // 3.3 s in all, never more than 0.3 s without data
    srv.ruta("/mudo", sin_cabecera);
    srv.ruta("/a-medias", a_medias);
    srv.ruta("/goteo", goteo);

    for (const char* ruta : {"/mudo", "/a-medias"}) {
        SCOPED_TRACE(ruta);
        const auto antes = Reloj::now();
        const auto r = http::get(srv.url(ruta), {}, 1s);
        EXPECT_FALSE(r.respondio());
        // Far above the 1 s time-out, yet well below the 60 s the silent server waits, so a call
        // that sat out the delay would be caught.
        EXPECT_LT(Reloj::now() - antes, 20s);
    }
    // The limit of 2.5 s is shorter than the whole answer but longer than any single gap. If it
    // bounded the total, this call would fail.
    const auto r = http::get(srv.url("/goteo"), {}, 2500ms);
    ASSERT_TRUE(r.respondio()) << r.error.toStdString();
    EXPECT_EQ(r.cuerpo, QByteArray(12, 'g'));
}

// Gathers what a download delivers, so that a test can check the bytes, the size of the largest
// block, the number of blocks and the last progress report.
struct Recogida {
    QByteArray datos;
    qint64 mayor_bloque = 0;
    int bloques = 0;
    // Starts at -1 because 0 is a real report, the one given when the length is unknown.
    qint64 ultimo_total = -1;
    qint64 ultimo_recibido = 0;

    // The callbacks hold this object's address, so it must stay in place and alive until the
    // download returns.
    http::Flujo flujo() {
        http::Flujo f;
        f.bloque = [this](std::span<const char> b) {
            datos.append(b.data(), qsizetype(b.size()));
            mayor_bloque = std::max<qint64>(mayor_bloque, qint64(b.size()));
            ++bloques;
            // True asks for more; false would end the download.
            return true;
        };
        f.progreso = [this](qint64 recibido, qint64 total) {
            ultimo_recibido = recibido;
            ultimo_total = total;
        };
        return f;
    }
};

// A server that keeps every wait for data short (a byte a second here; one every 5 s in
// the field) holds no request past its deadline, and says that was why.
TEST_F(Http, TheDeadlineBoundsTheWholeTransfer) {
    ServidorHttps srv("127.14.2.1");
    srv.ruta("/goteo", Respuesta::goteo(60, 1s));
    // With a byte each second the 3 s time-out never expires, so only the 2.5 s deadline can end
    // the call.
    const http::Opciones opciones{.timeout = 3s, .plazo = 2500ms};
    const auto antes = Reloj::now();
    const auto r = http::get(srv.url("/goteo"), {}, opciones);
    EXPECT_FALSE(r.respondio());
    EXPECT_EQ(r.fallo, http::Fallo::plazo);
    // The bytes that arrived before the deadline are dropped, not returned as a short body.
    EXPECT_TRUE(r.cuerpo.isEmpty());
    EXPECT_LT(Reloj::now() - antes, 6s);

    Recogida rec;
    const auto d = http::descargar(srv.url("/goteo"), rec.flujo(), opciones);
    EXPECT_EQ(d.fallo, http::Fallo::plazo);
    EXPECT_LT(rec.datos.size(), 60);
    // Measured from the same start as the first check, so the 12 s cover both transfers.
    EXPECT_LT(Reloj::now() - antes, 12s);
}

// A body over the call's limit is refused: at once when its length says so, at the limit
// when it comes without one; in memory and streamed alike, and never more than the limit
// reaches the receiver.
TEST_F(Http, ABodyOverTheLimitIsRefused) {
    constexpr qint64 LIMITE = 256 * 1024;
    ServidorHttps srv("127.14.2.2");
    // One byte over: 262145 against a limit of 262144. The /justo path sends exactly 262144 and
    // must pass.
    srv.ruta("/anunciado", Respuesta::enorme(LIMITE + 1));
    srv.ruta("/sin-fin", Respuesta::sin_fin());
    srv.ruta("/justo", Respuesta::enorme(LIMITE));
    const http::Opciones opciones{.limite = LIMITE};
    for (const char* ruta : {"/anunciado", "/sin-fin"}) {
        SCOPED_TRACE(ruta);
        const auto r = http::get(srv.url(ruta), {}, opciones);
        EXPECT_FALSE(r.respondio());
        EXPECT_EQ(r.fallo, http::Fallo::demasiado_grande);
        EXPECT_TRUE(r.cuerpo.isEmpty());
        Recogida rec;
        const auto d = http::descargar(srv.url(ruta), rec.flujo(), opciones);
        EXPECT_EQ(d.fallo, http::Fallo::demasiado_grande);
        // A body of unknown length may be delivered in part before it is refused, but the part
        // stays within the limit.
        EXPECT_LE(rec.datos.size(), LIMITE);
        // Here the length was announced, so the refusal comes before a single block is passed on.
        if (QLatin1String(ruta) == QLatin1String("/anunciado")) {
            EXPECT_EQ(rec.bloques, 0);
        }
    }
    const auto justo = http::get(srv.url("/justo"), {}, opciones);
    ASSERT_TRUE(justo.respondio()) << justo.error.toStdString();
    EXPECT_EQ(justo.cuerpo.size(), LIMITE);
}

TEST_F(Http, WithoutRedirectsTheRedirectIsTheAnswer) {
    ServidorHttps srv("127.14.2.3");
    srv.ruta("/final", Respuesta::json("[1]"));
    srv.ruta("/movido", Respuesta::redireccion(srv.url("/final"), 301));
    const auto r =
        http::post_form(srv.url("/movido"), {{"a", "1"}}, http::Opciones{.redirecciones = false});
    ASSERT_TRUE(r.respondio()) << r.error.toStdString();
    EXPECT_EQ(r.status, 301);
    // Checked before the next call, which does follow the redirect and would raise the count.
    EXPECT_EQ(srv.contar("/final"), 0);
    // The same request with default options ends at /final, so following is the default and the
    // option above is what stopped it.
    EXPECT_EQ(http::post_form(srv.url("/movido"), {{"a", "1"}}).status, 200);
}

TEST_F(Http, DownloadStreamsLargeBodiesInBlocksOf64KiB) {
    // The extra 17 bytes keep the size from being a multiple of 64 KiB, so at least one block must
    // be shorter than full.
    constexpr qint64 TAMANO = 3 * 1024 * 1024 + 17;
    ServidorHttps srv("127.0.2.10");
    for (bool sin_longitud : {false, true}) {
        Respuesta r;
        r.generado = TAMANO;
        r.sin_longitud = sin_longitud;
        // The server writes pieces of 200 KiB, larger than the 64 KiB allowed, so the limit on
        // blocks must come from the client's side.
        r.bloque = 200 * 1024;
        srv.ruta(sin_longitud ? "/sin-longitud" : "/con-longitud", r);
    }
    for (bool sin_longitud : {false, true}) {
        SCOPED_TRACE(sin_longitud ? "chunked" : "Content-Length");
        Recogida rec;
        const auto r =
            http::descargar(srv.url(sin_longitud ? "/sin-longitud" : "/con-longitud"), rec.flujo());
        ASSERT_TRUE(r.respondio()) << r.error.toStdString();
        EXPECT_EQ(r.status, 200);
        // The data went to the receiver, and the result does not hold a second copy.
        EXPECT_TRUE(r.cuerpo.isEmpty());
        ASSERT_EQ(rec.datos.size(), TAMANO);
        EXPECT_EQ(rec.datos, prueba::patron(0, TAMANO));
        EXPECT_LE(rec.mayor_bloque, 64 * 1024);
        EXPECT_EQ(rec.ultimo_recibido, TAMANO);
        // Without a Content-Length the total is unknown and is reported as 0.
        EXPECT_EQ(rec.ultimo_total, sin_longitud ? 0 : TAMANO);
    }
}

TEST_F(Http, DownloadFailuresAndCancels) {
    ServidorHttps srv("127.0.2.11");
    Respuesta cortada;
    cortada.generado = 1024 * 1024;
    // The connection is cut after 300 KiB of the 1 MiB promised.
    cortada.cortar_en = 300 * 1024;
    srv.ruta("/cortada", cortada);
    Respuesta cortada_sin_longitud = cortada;
    // With no length to compare against, the early end must be noticed all the same and not be
    // taken for a complete body.
    cortada_sin_longitud.sin_longitud = true;
    srv.ruta("/cortada-sin-longitud", cortada_sin_longitud);
    Respuesta estancada;
    estancada.generado = 1024 * 1024;
    // Stops sending after 100 KiB without closing, so the client is left waiting.
    estancada.estancar_en = 100 * 1024;
    srv.ruta("/estancada", estancada);
    Respuesta larga;
    larga.generado = 4 * 1024 * 1024;
    srv.ruta("/larga", larga);
    srv.ruta("/no-esta", Respuesta::json("missing", 404));

    for (const char* ruta : {"/cortada", "/cortada-sin-longitud"}) {
        SCOPED_TRACE(ruta);
        Recogida rec;
        const auto r = http::descargar(srv.url(ruta), rec.flujo());
        EXPECT_FALSE(r.respondio());
        EXPECT_LE(rec.datos.size(), 300 * 1024);
    }

    {
        SCOPED_TRACE("receiver refuses a block");
        int bloques = 0;
        http::Flujo f;
        // Accepts blocks 1 and 2 and refuses the third. The body is 4 MiB, or at least 64 blocks,
        // so the refusal falls well before its end.
        f.bloque = [&](std::span<const char>) { return ++bloques < 3; };
        const auto r = http::descargar(srv.url("/larga"), f);
        EXPECT_FALSE(r.respondio());
        // Exactly 3 means that the receiver is not called again once it has refused.
        EXPECT_EQ(bloques, 3);
    }
    {
        SCOPED_TRACE("cancelled while the server is stalled");
        std::atomic<bool> cancelar{false};
        Recogida rec;
        http::Flujo f = rec.flujo();
        // Replaces the block callback made by rec.flujo() and keeps its progress one. rec's block
        // counters therefore stay at zero in this part.
        f.bloque = [&](std::span<const char> b) {
            rec.datos.append(b.data(), qsizetype(b.size()));
            // Set when the last byte before the stall has arrived. The block is still accepted, so
            // it is cancelado that has to end the call, at a time when no more data comes to
            // trigger anything.
            if (rec.datos.size() >= 100 * 1024) cancelar = true;
            return true;
        };
        f.cancelado = [&] { return cancelar.load(); };
        const auto antes = Reloj::now();
        const auto r = http::descargar(srv.url("/estancada"), f, 120s);
        EXPECT_FALSE(r.respondio());
        // Half the 120 s time-out, so ending in time shows that the cancel did it and not the
        // time-out.
        EXPECT_LT(Reloj::now() - antes, 60s);
    }
    {
        SCOPED_TRACE("an error answer is not streamed");
        Recogida rec;
        const auto r = http::descargar(srv.url("/no-esta"), rec.flujo());
        ASSERT_TRUE(r.respondio()) << r.error.toStdString();
        EXPECT_EQ(r.status, 404);
        // The body of an error answer goes into the result, so a receiver writing to a file never
        // gets the error page as data.
        EXPECT_EQ(rec.bloques, 0);
        EXPECT_EQ(r.cuerpo, "missing");
    }
}

}  // namespace
