// Fetching the directory documents against a loopback HTTPS server.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

#include "core/servicios/lookup.h"
#include "core/servicios/servicios.h"
#include "servicios/entorno_servicios.h"
#include "support/https/servidor_https.h"

using prueba::Respuesta;
using prueba::ServidorHttps;

namespace {

// Fixture for tests that fetch from a local HTTPS server. A test builds its server, calls
// apuntar() and then sets routes; the fetches take their targets from the settings written there,
// so calling one before apuntar() would not reach the test's server.
class Documentos : public prueba::ConDatos {
protected:
    // One server answers for the master (host and port), the masters list, Orvane and
    // the registry.
    void apuntar(const ServidorHttps& srv) {
        // The fetches for rooms, activity and who-is get just a host name, so their port has to
        // come from this setting. The host a test passes must be the address its own server was
        // built with.
        prueba::poner("MASTER_WEB_PORT", QString::number(srv.puerto()));
        for (const char* clave : {"URL_MASTERS", "URL_ORVANE", "URL_RADIOID", "URL_USERS"}) {
            prueba::poner(clave, srv.base());
        }
    }
};

// The paths stand in the order in which leer_todo() fetches them, so a test can give all five the
// same answer in one loop and compare one row of sizes.
const char* const RUTAS[] = {"/masters.json", "/api/rooms4.json", "/api/active.json",
                             "/api/whois.json", "/clusters/dravik/api/"};

// Sizes of what each fetch gave, -1 for nothing.
std::vector<int> leer_todo(const QString& host) {
    // Two outcomes must stay apart here: an optional without a value gives -1, while a list that
    // arrived empty gives 0.
    auto tam = [](const auto& opcional) { return opcional ? int(opcional->size()) : -1; };
    // The server and room lists come back as plain lists, so a failed fetch and an empty document
    // both count 0 for them. Elements of a braced list are evaluated left to right, which fixes
    // the order of the five requests.
    return {int(servicios::servidores("EA1ABC").size()), int(servicios::salas(host).size()),
            tam(servicios::activos(host)), tam(servicios::whois(host)), tam(servicios::clusters())};
}

// One good document per path checks how fields map to members. Texts must come through as sent, so
// the spaces in " Sala1 " and " hola " stay, an unknown key such as "extra" is ignored, and a
// who-is entry without appVersion gets an empty text.
TEST_F(Documentos, EachFetchReadsItsDocument) {
    ServidorHttps srv("127.14.1.32");
    apuntar(srv);
    srv.ruta("/masters.json", Respuesta::json(R"([{"name":"Uno","master":"uno.example"},
        {"name":"Dos","master":"dos.example","extra":1}])"));
    srv.ruta("/api/rooms4.json",
             Respuesta::json(R"([{"room":" Sala1 ","country":"ar","type":"public"}])"));
    srv.ruta("/api/active.json", Respuesta::json(R"([{"Call":"LU1ABC","message":" hola ",
        "room":"SALA1","startPTT2":"Jan 1, 1970, 12:00:20 AM"}])"));
    srv.ruta("/api/whois.json", Respuesta::json(R"([{"Call":"LU1ABC","room":"SALA1",
        "device":"WINDOWS","loggedInTime":"Mon, 01 Jan 2024 10:00:00 GMT","appVersion":"0.13"},
        {"Call":"EA1ABC","room":"X","device":"ANDROID","loggedInTime":"t"}])"));
    srv.ruta("/clusters/dravik/api/", Respuesta::json(R"([{"callsign":"LU1ABC","actividad":"IOTA",
        "fecha":"01/02/2024","lugar":"SALA1","tipo_lugar":"Dravik",
        "created_at":"2024-02-01T10:00:00.123Z"}])"));

    EXPECT_EQ(servicios::servidores("EA1ABC"),
              (std::vector<Master>{{"Uno", "uno.example"}, {"Dos", "dos.example"}}));
    EXPECT_EQ(servicios::salas("127.14.1.32"), (std::vector<Sala>{{" Sala1 ", "ar", "public"}}));
    EXPECT_EQ(servicios::activos("127.14.1.32"),
              (std::vector<Activo>{{"LU1ABC", " hola ", "SALA1", "Jan 1, 1970, 12:00:20 AM"}}));
    EXPECT_EQ(
        servicios::whois("127.14.1.32"),
        (std::vector<Whois>{{"LU1ABC", "SALA1", "WINDOWS", "Mon, 01 Jan 2024 10:00:00 GMT", "0.13"},
                            {"EA1ABC", "X", "ANDROID", "t", ""}}));
    EXPECT_EQ(servicios::clusters(), (std::vector<Spot>{{"LU1ABC", "IOTA", "01/02/2024", "SALA1",
                                                         "Dravik", "2024-02-01T10:00:00.123Z"}}));
    // Exactly one request per path: a fetch that asked twice, or asked at a neighbouring path as
    // well, would fail here even with correct results.
    for (const char* ruta : RUTAS) EXPECT_EQ(srv.contar(ruta), 1) << ruta;
    for (const auto& p : srv.peticiones()) EXPECT_EQ(p.metodo, "GET");
}

// Each case serves one answer on all five paths and compares the sizes from leer_todo(). A
// document refused as a whole gives {0, 0, -1, -1, -1}; a list that was read but held no usable
// entry gives five zeros.
TEST_F(Documentos, BadDocumentsGiveTheEmptyResult) {
    struct Caso {
        const char* caso;
        Respuesta respuesta;
        std::vector<int> esperado;  // servidores, salas, activos, whois, clusters
    };
    // The body is a valid empty list, so zeros instead of -1 show that the fetch waited for it.
    // The five fetches run one after another, so this case alone takes about 5 x 1.5 = 7.5
    // seconds.
    Respuesta lenta = Respuesta::json("[]");
    lenta.demora = std::chrono::milliseconds(1500);
    const std::vector<Caso> casos = {
        {"empty list", Respuesta::json("[]"), {0, 0, 0, 0, 0}},
        {"not JSON", Respuesta::json("<html>down</html>"), {0, 0, -1, -1, -1}},
        {"truncated JSON", Respuesta::json(R"([{"room":"A")"), {0, 0, -1, -1, -1}},
        {"object instead of list", Respuesta::json(R"({"room":"A"})"), {0, 0, -1, -1, -1}},
        {"a bare text", Respuesta::json(R"("A")"), {0, 0, -1, -1, -1}},
        {"entries that are not objects",
         Respuesta::json(R"([1,"x",null,[],true])"),
         {0, 0, 0, 0, 0}},
        {"status 404", Respuesta::json("[]", 404), {0, 0, -1, -1, -1}},
        {"status 500", Respuesta::json("[]", 500), {0, 0, -1, -1, -1}},
        {"status 204", Respuesta::json("", 204), {0, 0, -1, -1, -1}},
        {"status 201 with a list", Respuesta::json("[]", 201), {0, 0, -1, -1, -1}},
        {"slow but within the time-out", lenta, {0, 0, 0, 0, 0}},
    };
    ServidorHttps srv("127.14.1.33");
    apuntar(srv);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // Setting a path again replaces its answer, which lets one server serve all the cases in
        // turn.
        for (const char* ruta : RUTAS) srv.ruta(ruta, c.respuesta);
        EXPECT_EQ(leer_todo("127.14.1.33"), c.esperado);
    }
    {
        SCOPED_TRACE("redirected to the document");
        // This single object carries the keys that all five readers need, so every path can
        // redirect to it and each list ends up with one entry.
        srv.ruta("/destino", Respuesta::json(R"([{"Call":"A","room":"B","device":"WINDOWS",
            "name":"N","master":"M","callsign":"C"}])"));
        for (const char* ruta : RUTAS) srv.ruta(ruta, Respuesta::redireccion(srv.url("/destino")));
        EXPECT_EQ(leer_todo("127.14.1.33"), (std::vector<int>{1, 1, 1, 1, 1}));
    }
    {
        SCOPED_TRACE("no server");
        // Nothing listens on port 1, so connections are refused at once. The port setting covers
        // the fetches that take a host, and the two addresses below cover the masters list and the
        // clusters.
        prueba::poner("MASTER_WEB_PORT", "1");
        for (const char* clave : {"URL_MASTERS", "URL_ORVANE"}) {
            prueba::poner(clave, "https://127.14.1.33:1");
        }
        EXPECT_EQ(leer_todo("127.14.1.33"), (std::vector<int>{0, 0, -1, -1, -1}));
    }
}

// Entries with a missing field this program reads, or with a non-text where a text is
// due, are left out; the rest of the list stays.
TEST_F(Documentos, BadEntriesAreLeftOut) {
    // The lists differ in what they demand. A master needs both texts. A room needs its name,
    // while an absent or null country or type reads as empty: C and D stay, but B goes because its
    // country is a number.
    ServidorHttps srv("127.14.1.34");
    apuntar(srv);
    srv.ruta("/masters.json", Respuesta::json(R"([{"name":"A","master":"a"},{"name":"B"},
        {"master":"c"},{"name":5,"master":"d"},{"name":"E","master":"e"}])"));
    srv.ruta("/api/rooms4.json", Respuesta::json(R"([{"room":"A","country":"ar","type":"x"},
        {"country":"ar"},{"room":7,"country":"ar"},{"room":"B","country":3},{"room":"C"},
        {"room":"D","country":null,"type":"local"}])"));
    srv.ruta("/api/whois.json", Respuesta::json(R"([{"Call":"A","room":"R","device":"WINDOWS",
        "loggedInTime":"t","appVersion":13},{"room":"R"},{"Call":"B","device":"ANDROID"}])"));

    EXPECT_EQ(servicios::servidores("EA1ABC"), (std::vector<Master>{{"A", "a"}, {"E", "e"}}));
    EXPECT_EQ(servicios::salas("127.14.1.34"),
              (std::vector<Sala>{{"A", "ar", "x"}, {"C", "", ""}, {"D", "", "local"}}));
    // A is dropped for its numeric appVersion and the second entry for having no Call. B lacks
    // room, loggedInTime and appVersion and is kept with empty texts in their place.
    EXPECT_EQ(servicios::whois("127.14.1.34"), (std::vector<Whois>{{"B", "", "ANDROID", "", ""}}));
}

// The host becomes part of a URL, where a slash, '#', '@' or ':' would move the rest of the text
// into the path, fragment, user name or port. Such hosts must give the empty result without a
// connection being made.
TEST_F(Documentos, MasterHostMustBeAPlainHostName) {
    ServidorHttps srv("127.14.1.35");
    apuntar(srv);
    srv.ruta("/api/rooms4.json", Respuesta::json(R"([{"room":"A","country":"ar","type":"x"}])"));
    // This good fetch proves that server and route work, so the empty results below can come from
    // nothing but the host text.
    EXPECT_EQ(servicios::salas("127.14.1.35").size(), 1u);
    for (const char* host :
         {"", "127.14.1.35/evil?", "127.14.1.35#x", "user@127.14.1.35", "a b", "127.14.1.35:1/"}) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(servicios::salas(host).empty());
        EXPECT_FALSE(servicios::whois(host).has_value());
    }
    // The one request is the good fetch above. Without this count, a refused host that still
    // reached the server and got an unusable answer would look the same.
    EXPECT_EQ(srv.peticiones().size(), 1u);
}

// Whether the entry named QX4NEB is listed depends on the call passed in. The call must match in
// full and in case: "qx7ra" and "QX7RAX" are both treated like an ordinary station.
TEST_F(Documentos, HiddenMasterOnlyForDevelopers) {
    ServidorHttps srv("127.14.1.36");
    apuntar(srv);
    srv.ruta("/masters.json", Respuesta::json(R"([{"name":"Uno","master":"uno"},
        {"name":"QX4NEB","master":"oculto"},{"name":"Dos","master":"dos"}])"));
    const struct {
        const char* call;
        bool lo_ve;
    } casos[] = {{"QX7RA", true},  {"QX9ZUL", true}, {"EA1ABC", false},
                 {"qx7ra", false}, {"", false},      {"QX7RAX", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.call);
        QStringList nombres;
        for (const Master& m : servicios::servidores(c.call)) nombres << m.name;
        // Comparing whole lists also checks the order: the entry keeps its place between the other
        // two when shown, and leaves them in sequence when left out.
        EXPECT_EQ(nombres,
                  c.lo_ve ? QStringList({"Uno", "QX4NEB", "Dos"}) : QStringList({"Uno", "Dos"}));
    }
}

// The result is the HTTP status of the first answer, whatever it is, and nullopt when no answer
// came. A caller therefore has to compare the number; having a value does not mean the activity
// was published.
TEST_F(Documentos, PublishingSendsTheFormAndReturnsTheStatus) {
    ServidorHttps srv("127.14.1.37");
    apuntar(srv);
    // The values hold characters with a meaning in form encoding. An unescaped '&' would end "SALA
    // & 1" early, and '=', '%' and the line break would likewise change what the server decodes.
    const servicios::Actividad datos{"01/02/2024",           "13:05", "SALA & 1", "Dravik",
                                     "IOTA=SA-001 50%\nQRV", "LU1ABC"};
    Respuesta final_ = Respuesta::json("ok");
    srv.ruta("/publicado", final_);
    const struct {
        const char* caso;
        Respuesta respuesta;
        std::optional<int> esperado;
    } casos[] = {
        {"published", Respuesta::json("{}", 200), 200},
        {"refused", Respuesta::json("", 301), 301},
        {"server error", Respuesta::json("", 500), 500},
        // A refusal may carry a Location: followed, the POST would become a GET of a page
        // that answers 200.
        {"refused, with a Location", Respuesta::redireccion(srv.url("/publicado"), 301), 301},
        {"redirected", Respuesta::redireccion(srv.url("/publicado"), 302), 302},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        srv.ruta("/api/crear-actividad/", c.respuesta);
        EXPECT_EQ(servicios::publicar_actividad(datos), c.esperado);
    }
    // The redirect target was set to answer 200, so besides the returned 301 and 302 this count
    // shows that the target was not requested at all.
    EXPECT_EQ(srv.contar("/publicado"), 0);
    const auto ps = srv.peticiones();
    // The checks below index the first request, so the test has to stop here if none arrived.
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(ps[0].metodo, "POST");
    EXPECT_EQ(ps[0].ruta, "/api/crear-actividad/");
    // The cluster reads its fields in this order, not in key order.
    const QList<QPair<QString, QString>> esperado = {{"date", "01/02/2024"},
                                                     {"time", "13:05"},
                                                     {"lugar", "SALA & 1"},
                                                     {"tipo_lugar", "Dravik"},
                                                     {"actividad", "IOTA=SA-001 50%\nQRV"},
                                                     {"callsign", "LU1ABC"}};
    EXPECT_EQ(ps[0].formulario(), esperado);

    // With nobody listening there is no status to return, which must not be confused with a
    // refusal that has one.
    prueba::poner("URL_ORVANE", "https://127.14.1.37:1");
    EXPECT_EQ(servicios::publicar_actividad(datos), std::nullopt);
}

// An id may be a JSON number or a text and comes out as text. A count of zero or a missing count
// means no ids even when results has entries. Otherwise count does not cut the list: with count 3,
// the fourth entry still gives "334".
TEST_F(Documentos, DmrIds) {
    ServidorHttps srv("127.14.1.38");
    apuntar(srv);
    const struct {
        const char* caso;
        Respuesta respuesta;
        QStringList esperado;
    } casos[] = {
        {"two ids",
         Respuesta::json(R"({"count":2,"results":[{"id":7221001},{"id":"7221002"}]})"),
         {"7221001", "7221002"}},
        {"count 0", Respuesta::json(R"({"count":0,"results":[{"id":1}]})"), {}},
        {"no count", Respuesta::json(R"({"results":[{"id":1}]})"), {}},
        {"bad entries skipped",
         Respuesta::json(R"({"count":3,"results":[{"id":1.5},{"x":1},7,{"id":334}]})"),
         {"334"}},
        {"ids no integer holds skipped",
         Respuesta::json(R"({"count":3,"results":[{"id":1e300},{"id":-3},{"id":42}]})"),
         {"42"}},
        {"results not a list", Respuesta::json(R"({"count":1,"results":{"id":1}})"), {}},
        {"a list", Respuesta::json(R"([{"id":1}])"), {}},
        {"not JSON", Respuesta::json("nope"), {}},
        {"error status", Respuesta::json(R"({"count":1,"results":[{"id":1}]})", 500), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        srv.ruta("/api/dmr/user/", c.respuesta);
        EXPECT_EQ(servicios::dmr_ids("LU1ABC"), c.esperado);
    }
    const auto ps = srv.peticiones();
    // One request per case, including those whose answer was unusable, so a bad answer does not
    // lead to a second attempt.
    ASSERT_EQ(ps.size(), std::size(casos));
    EXPECT_EQ(ps[0].parametro("callsign"), "LU1ABC");

    // An empty callsign is answered without asking the server; the unchanged request count on the
    // next line proves it.
    EXPECT_TRUE(servicios::dmr_ids("").isEmpty());
    EXPECT_EQ(srv.peticiones().size(), std::size(casos));
}

// Adds a registry already in place before each test, so a test can tell whether a download
// replaced it or left it as it was.
class Descarga : public Documentos {
protected:
    void SetUp() override {
        Documentos::SetUp();
        // Opening a file for writing does not create its folder, so the folder must exist first.
        QDir().mkpath(ruta("DATABASE"));
        QFile f(lookup::USER_CSV());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(VIEJO);
    }
    // The marker keeps a missing file apart from an empty one, so a test that expects the old
    // content also fails clearly when the file was deleted.
    QByteArray leer(const QString& archivo) {
        QFile f(archivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static inline const QByteArray VIEJO = "RADIO_ID,CALLSIGN\n1,OLD\n";
};

// A registry of about 2 MB, row `n` naming station n.
QByteArray registro_grande(int filas) {
    QByteArray csv = "RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY\r\n";
    for (int n = 0; n < filas; ++n) {
        // Each row has a quoted comma and ends in CR LF, so a download that altered line ends or
        // quoting would differ from the source. A row takes about 68 bytes, and 30000 of them make
        // the 2 MB.
        csv += QByteArray::number(7220000 + n) + ",LU" + QByteArray::number(n) +
               "X,Nombre,\"Apellido, Uno\",Ciudad,Provincia,Argentina\r\n";
    }
    return csv;
}

TEST_F(Descarga, ReplacesTheRegistryWhole) {
    ServidorHttps srv("127.14.1.39");
    apuntar(srv);
    for (bool sin_longitud : {false, true}) {
        SCOPED_TRACE(sin_longitud ? "chunked" : "Content-Length");
        Respuesta r;
        // The bool adds one row in the second pass, 30001 instead of 30000. The file left by the
        // first pass would otherwise satisfy the comparison even if the second download wrote
        // nothing.
        r.cuerpo = registro_grande(30000 + sin_longitud);
        r.sin_longitud = sin_longitud;
        r.bloque = 200 * 1024;
        srv.ruta("/static/user.csv", r);
        EXPECT_TRUE(servicios::descargar_usuarios());
        EXPECT_EQ(leer(lookup::USER_CSV()), registro_grande(30000 + sin_longitud));
    }
    EXPECT_EQ(lookup::USER_CSV(), ruta("DATABASE/user.csv"));
    EXPECT_EQ(servicios::direccion_usuarios(), srv.url("/static/user.csv"));
}

// Whatever goes wrong, three things must hold: the result carries a reason, the registry in place
// is untouched byte for byte, and no temporary file stays behind.
TEST_F(Descarga, FailureLeavesTheOldFile) {
    ServidorHttps srv("127.14.1.40");
    apuntar(srv);
    Respuesta cortada;
    // The body is to be 1 MiB but the connection ends after 400 KiB. With a length announced, the
    // shortfall can be seen by counting bytes.
    cortada.generado = 1024 * 1024;
    cortada.cortar_en = 400 * 1024;
    Respuesta cortada_sin_longitud = cortada;
    // Without a length there is no total to compare with, so the cut shows just in the missing end
    // of the chunked body. Taking a closed connection for the end would install part of a
    // registry.
    cortada_sin_longitud.sin_longitud = true;
    // The redirect points at the same host, port and path with just the scheme changed, so what is
    // refused is the step from HTTPS down to HTTP.
    Respuesta redirigida_a_http = Respuesta::redireccion(
        QStringLiteral("http://127.14.1.40:%1/static/user.csv").arg(srv.puerto()));
    const struct {
        const char* caso;
        Respuesta respuesta;
    } casos[] = {
        {"cut halfway", cortada},
        {"cut halfway, no length", cortada_sin_longitud},
        {"not found", Respuesta::json("gone", 404)},
        {"server error", Respuesta::json("oops", 503)},
        {"redirect to plain http", redirigida_a_http},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        srv.ruta("/static/user.csv", c.respuesta);
        const servicios::DescargaUsuarios r = servicios::descargar_usuarios();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.motivo.isEmpty());
        EXPECT_EQ(leer(lookup::USER_CSV()), VIEJO);
        EXPECT_FALSE(QFile::exists(ruta("DATABASE/user.tmp")));
    }
    srv.ruta("/static/user.csv", Respuesta::json("gone", 404));
    // The reason must name the HTTP status, so that the text shown tells a missing file from other
    // failures.
    EXPECT_TRUE(servicios::descargar_usuarios().motivo.contains(QLatin1String("404")));
    {
        SCOPED_TRACE("temporary file cannot be written");
        srv.ruta("/static/user.csv", Respuesta::json("RADIO_ID,CALLSIGN\n1,NEW\n"));
        QFile::remove(ruta("DATABASE/user.tmp"));
        // A folder of that name makes opening the temporary file for writing fail, whatever rights
        // the test runs with.
        ASSERT_TRUE(QDir().mkpath(ruta("DATABASE/user.tmp")));  // a folder where the file goes
        EXPECT_FALSE(servicios::descargar_usuarios());
        EXPECT_EQ(leer(lookup::USER_CSV()), VIEJO);
        // The folder has to go before the last download. That one uses the same route and
        // succeeds, which shows that the blocked path alone caused the failure above.
        QDir(ruta("DATABASE/user.tmp")).removeRecursively();
    }
    EXPECT_TRUE(servicios::descargar_usuarios());
    EXPECT_EQ(leer(lookup::USER_CSV()), "RADIO_ID,CALLSIGN\n1,NEW\n");
    EXPECT_FALSE(QFile::exists(ruta("DATABASE/user.tmp")));
}

// What came with status 200 replaces the registry only when it is one; a dump that passes
// any registry's size is stopped there; each failure keeps the old file and says which.
TEST_F(Descarga, OnlyARegistryOfARegistrysSizeReplacesIt) {
    ServidorHttps srv("127.14.1.1");
    apuntar(srv);
    // Every case fails for its content or size, not its status. A proper header is not enough: the
    // case with a page after the header is refused for its rows. The announced dump is one byte
    // past the limit, the smallest size that must be refused.
    const struct {
        const char* caso;
        Respuesta respuesta;
        FalloDescarga fallo;
    } casos[] = {
        {"a login page", Respuesta::html(), FalloDescarga::no_valido},
        {"JSON", Respuesta::json(R"({"error":"rate limited"})"), FalloDescarga::no_valido},
        {"empty", Respuesta::json(""), FalloDescarga::no_valido},
        {"another CSV", Respuesta::json("name,value\nx,1\n"), FalloDescarga::no_valido},
        {"registry header, then a page",
         Respuesta::json("RADIO_ID,CALLSIGN,FIRST_NAME\n<html><body>oops</body></html>\n"),
         FalloDescarga::no_valido},
        {"an endless dump", Respuesta::sin_fin(), FalloDescarga::demasiado_grande},
        {"a dump announced larger than any registry",
         Respuesta::enorme(servicios::LIMITE_USUARIOS + 1), FalloDescarga::demasiado_grande},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        srv.ruta("/static/user.csv", c.respuesta);
        const servicios::DescargaUsuarios r = servicios::descargar_usuarios();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.fallo, c.fallo);
        EXPECT_EQ(leer(lookup::USER_CSV()), VIEJO);
        EXPECT_FALSE(QFile::exists(ruta("DATABASE/user.tmp")));
    }
    // The check must not be too strict either: a byte order mark, a header in lower case and a
    // registry with a header but no rows are all accepted, and the file is stored exactly as
    // received.
    for (const QByteArray& bueno :
         {QByteArray("\xEF\xBB\xBFradio_id,callsign,first_name,last_name,city,state,country\n"
                     "7221001,LU1ABC,Ana,Paz,Rosario,Santa Fe,Argentina\n"),
          QByteArray("RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY\n")}) {
        srv.ruta("/static/user.csv", Respuesta::json(bueno));
        EXPECT_TRUE(servicios::descargar_usuarios());
        EXPECT_EQ(leer(lookup::USER_CSV()), bueno);
    }
}

// /dev/full fails every write with ENOSPC, as a full disk does.
TEST_F(Descarga, AFullDiskIsToldAsSuch) {
    ServidorHttps srv("127.14.1.2");
    apuntar(srv);
    // The document is a valid registry, so writing it is the one step that can fail.
    srv.ruta("/static/user.csv", Respuesta::json(registro_grande(2000)));
    // The link sits where the download puts its temporary file, so what is written there goes to
    // the device. The test needs a system that has /dev/full, such as Linux.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), ruta("DATABASE/user.tmp")));
    const servicios::DescargaUsuarios r = servicios::descargar_usuarios();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.fallo, FalloDescarga::disco_lleno) << r.motivo.toStdString();
    EXPECT_EQ(leer(lookup::USER_CSV()), VIEJO);
    // isSymLink() looks at the link itself and not at its target, so this confirms that the
    // clean-up removed the link.
    EXPECT_FALSE(QFileInfo(ruta("DATABASE/user.tmp")).isSymLink());
}

// A program stopped during a download cannot tidy up after itself. The clean-up must remove that
// partial file and leave the registry beside it alone.
TEST_F(Descarga, ALeftoverTemporaryFileGoesAtStart) {
    QFile resto(ruta("DATABASE/user.tmp"));
    ASSERT_TRUE(resto.open(QIODevice::WriteOnly));
    resto.write(QByteArray(1 << 20, 'x'));
    // Closing first puts the data on disk and releases the file; some systems refuse to delete a
    // file that is still open.
    resto.close();
    servicios::limpiar_temporales();
    EXPECT_FALSE(QFile::exists(ruta("DATABASE/user.tmp")));
    EXPECT_EQ(leer(lookup::USER_CSV()), VIEJO);
}

// Every directory document answered with something that is no such document: nothing is
// delivered, and the fetch tells it (once per fetch); a server that cannot be reached is
// not told, as the poller tries again.
TEST_F(Documentos, UnreadableOrOversizedDocumentsAreRefusedAndTold) {
    ServidorHttps srv("127.14.1.3");
    apuntar(srv);
    const QString host = QStringLiteral("127.14.1.3");
    const struct {
        const char* caso;
        Respuesta respuesta;
    } casos[] = {
        {"60 MB with a length", Respuesta::enorme(60 << 20)},
        {"endless", Respuesta::sin_fin()},
        {"a web page", Respuesta::html()},
        {"JSON, not a list", Respuesta::json(R"({"rooms":[]})")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        for (const char* r : RUTAS) srv.ruta(QString::fromLatin1(r), c.respuesta);
        std::vector<DocumentoDirectorio> dichos;
        // The callback notes which document was refused. Comparing the whole list afterwards
        // catches a missing, repeated or misattributed report at once.
        const auto anotar = [&dichos](DocumentoDirectorio d) { dichos.push_back(d); };
        EXPECT_TRUE(servicios::salas(host, anotar).empty());
        EXPECT_FALSE(servicios::activos(host, anotar));
        EXPECT_FALSE(servicios::whois(host, anotar));
        EXPECT_FALSE(servicios::clusters(anotar));
        EXPECT_TRUE(servicios::servidores("EA1ABC").empty());
        // Four reports for five fetches: servidores() is called without a callback. The order is
        // that of the calls above.
        EXPECT_EQ(dichos, (std::vector<DocumentoDirectorio>{
                              DocumentoDirectorio::salas, DocumentoDirectorio::activos,
                              DocumentoDirectorio::whois, DocumentoDirectorio::clusters}));
    }
    {
        SCOPED_TRACE("largest healthy who-is list");
        // The opposite bound to the refusals above: 5000 entries of about 119 bytes make some 600
        // KB, which the size limit must let through without a report.
        QByteArray lista = "[";
        for (int n = 0; n < 5000; ++n) {
            lista +=
                (n ? "," : "") + QByteArray(R"({"Call":"LU)") + QByteArray::number(n) +
                R"(X","room":"SALA","device":"WINDOWS","loggedInTime":"Mon, 01 Jan 2024 10:00:00 GMT","appVersion":"0.13"})";
        }
        lista += "]";
        srv.ruta("/api/whois.json", Respuesta::json(lista));
        int dichos = 0;
        const auto r = servicios::whois(host, [&dichos](DocumentoDirectorio) { ++dichos; });
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size(), 5000u);
        EXPECT_EQ(dichos, 0);
    }
    {
        SCOPED_TRACE("nobody listens");
        // The who-is fetch takes its port from the first setting and the clusters fetch its
        // address from the second, so both must change. The results are empty as for a refused
        // document; the difference is that the callback stays silent.
        prueba::poner("MASTER_WEB_PORT", QStringLiteral("1"));
        prueba::poner("URL_ORVANE", QStringLiteral("https://127.14.1.3:1"));
        int dichos = 0;
        const auto anotar = [&dichos](DocumentoDirectorio) { ++dichos; };
        EXPECT_FALSE(servicios::whois(host, anotar));
        EXPECT_FALSE(servicios::clusters(anotar));
        EXPECT_EQ(dichos, 0);
    }
}

}  // namespace
