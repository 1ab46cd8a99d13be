/*
 * Checks subir_eqsl and subir_qrz from end to end against an HTTPS server on a loopback address,
 * reading both the text they return and the requests the server recorded. The fixture fills a
 * fresh logbook with three contacts, and a test points the upload at its server through an
 * environment variable before calling it. An eQSL upload puts the chosen contacts in a single GET,
 * while a QRZ upload makes one POST per contact, so the QRZ tests also count requests to see where
 * a batch stops. Each test binds a different 127.0.3.x address.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/logbook/adif.h"
#include "core/logbook/subidas.h"
#include "logbook/fixture.h"
#include "support/https/autoridad.h"
#include "support/https/servidor_https.h"

using namespace logbook;
using prueba::ServidorHttps;

namespace {

// Relays exactly one TCP connection to `destino` and closes its listening socket as soon
// as it has accepted it, so that every later connection is refused.
class UnaConexion {
public:
    UnaConexion(const QString& direccion, quint16 destino) {
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        ::inet_pton(AF_INET, direccion.toLatin1().constData(), &dir.sin_addr);
        // Copied while dir still has port 0, because getsockname later overwrites dir with the
        // relay's own port. Only the address is shared by the two ends.
        destino_ = dir;
        destino_.sin_port = htons(destino);
        escucha_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t largo = sizeof dir;
        // Port 0 lets the kernel choose a free port, and getsockname then reads back which one it
        // was.
        if (escucha_ < 0 || ::bind(escucha_, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 ||
            ::listen(escucha_, 4) != 0 ||
            ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&dir), &largo) != 0) {
            throw std::runtime_error("relay: cannot listen");
        }
        puerto_ = ntohs(dir.sin_port);
        // Started last, when both sockaddr values and the listening socket are ready, since
        // relevar uses them from the new thread straight away.
        hilo_ = std::thread([this] { relevar(); });
    }
    ~UnaConexion() {
        // The thread looks at this flag between polls of 50 ms, so the join returns soon even if
        // no client ever connected. After the join, escucha_ can be read here without a race.
        parar_ = true;
        hilo_.join();
        if (escucha_ >= 0) ::close(escucha_);
    }
    quint16 puerto() const { return puerto_; }

private:
    void relevar() {
        int cliente = -1;
        // The short poll replaces a blocking accept, which could not notice parar_.
        while (!parar_ && cliente < 0) {
            pollfd p{escucha_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                cliente = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        ::close(escucha_);
        // Marks the descriptor as closed, so that the destructor does not close a number that may
        // since have been given to another file.
        escucha_ = -1;
        if (cliente < 0) return;
        const int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(servidor, reinterpret_cast<const sockaddr*>(&destino_), sizeof destino_) ==
            0) {
            pollfd ps[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
            char buf[16384];
            bool abierto = true;
            while (!parar_ && abierto) {
                // Nothing to read within 50 ms, or a failed poll, just leads back to the test of
                // parar_.
                if (::poll(ps, 2, 50) <= 0) continue;
                for (int i = 0; i < 2 && abierto; ++i) {
                    // A hang-up or error also goes on to read, whose result of 0 or -1 ends the
                    // relay. Skipping those events would leave poll returning at once, over and
                    // over.
                    if (!(ps[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const ssize_t n = ::read(ps[i].fd, buf, sizeof buf);
                    // ps[1 - i] is the opposite end, so bytes from the client go to the server and
                    // the reverse. End of file, an error or a short send on one side ends both
                    // directions. MSG_NOSIGNAL turns a write to a closed peer into an error
                    // instead of a SIGPIPE that would kill the test program.
                    abierto = n > 0 && ::send(ps[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL) == n;
                }
            }
        }
        ::close(servidor);
        ::close(cliente);
    }

    sockaddr_in destino_{};
    int escucha_ = -1;
    quint16 puerto_ = 0;
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

prueba::Respuesta respuesta(int status, QByteArray cuerpo) {
    prueba::Respuesta r;
    r.status = status;
    r.cuerpo = std::move(cuerpo);
    return r;
}

// Holds & and +, which in a query string mean a separator and a space, so the value arrives whole
// only if it was percent-encoded.
const QString CLAVE = QStringLiteral("s3cr&t+pw");

Ajustes ajustes() {
    Ajustes a;
    a.my_call = QStringLiteral("EA1XYZ");
    a.qth_eqsl = QStringLiteral("Casa");
    a.user_eqsl = QStringLiteral("ea1xyz");
    a.pass_eqsl = CLAVE;
    a.apikey_qrz = QStringLiteral("ABCD-1234");
    return a;
}

// Builds the expected eQSL record. The length in <call:3> is fixed, so call must have three
// characters. The nickname's length is computed: "Casa" gives :4>Casa, and an empty nickname gives
// :0> with nothing after it.
QString registro_eqsl(const char* call, const QString& apodo) {
    return QStringLiteral(
               "<station_callsign:6>EA1XYZ<call:3>%1<qso_date:8>20240305<time_on:4>1420"
               "<band:2>2m<freq:7>144.000<mode:12>DIGITALVOICE<rst_rcvd:2>59<rst_sent:2>59"
               "<tx_pwr:1>5<qslmsg:4>hola<APP_EQSL_QTH_NICKNAME:%2>%3 <eor>\n")
        .arg(QLatin1String(call))
        .arg(apodo.size())
        .arg(apodo);
}

class Subidas : public CarpetaDeDatos {
protected:
    void SetUp() override {
        prueba::Autoridad::global();
        CarpetaDeDatos::SetUp();
        // The tests address these contacts by row id, so the order matters: A1A is 1, B2B is 2 and
        // C3C is 3.
        for (const char* c : {"A1A", "B2B", "C3C"}) {
            ASSERT_TRUE(insertar(contacto(c, QStringLiteral("hola"))).ok());
        }
    }
    void TearDown() override {
        // The variables belong to the whole process, and without this a later test would inherit
        // the address of a server that is gone.
        qunsetenv("DRAVIK_URL_EQSL");
        qunsetenv("DRAVIK_URL_QRZ_LOGBOOK");
    }
    static void usar_eqsl(const QString& base) { qputenv("DRAVIK_URL_EQSL", base.toUtf8()); }
    static void usar_qrz(const QString& base) { qputenv("DRAVIK_URL_QRZ_LOGBOOK", base.toUtf8()); }
};

const QString RUTA_EQSL = QStringLiteral("/qslcard/importADIF.cfm");

}  // namespace

TEST_F(Subidas, EqslGetsTheChosenContactsInOneRequestAndAnswersWithThePageText) {
    ServidorHttps srv(QStringLiteral("127.0.3.1"));
    usar_eqsl(srv.base());
    srv.ruta(RUTA_EQSL,
             respuesta(200,
                       "<html><head><title>eQSL</title><script>var p = 1;</script></head><body>"
                       "<!-- informe -->Result: 2 out of 2 records added<br>\nWarning: &amp; ok\n"
                       "</body></html>"));

    // The ids are given as 3, 1, yet the records are expected in logbook order, A1A before C3C. In
    // the page text the script, the comment, the tags and the line breaks vanish without leaving a
    // space, and &amp; becomes &.
    EXPECT_EQ(subir_eqsl(ajustes(), {3, 1}),
              QStringLiteral("eQSLResult: 2 out of 2 records addedWarning: & ok"));
    Ajustes sin_apodo = ajustes();
    sin_apodo.qth_eqsl.clear();
    EXPECT_FALSE(subir_eqsl(sin_apodo, {2}).isEmpty());

    const auto peticiones = srv.peticiones();
    ASSERT_EQ(peticiones.size(), 2u);
    const auto& p = peticiones[0];
    EXPECT_EQ(p.metodo, "GET");
    EXPECT_EQ(p.ruta, RUTA_EQSL);
    EXPECT_EQ(p.parametro("ADIFData"), registro_eqsl("A1A", "Casa") + registro_eqsl("C3C", "Casa"));
    EXPECT_EQ(p.parametro("EQSL_USER"), QStringLiteral("ea1xyz"));
    EXPECT_EQ(p.parametro("EQSL_PSWD"), CLAVE);
    EXPECT_EQ(peticiones[1].parametro("ADIFData"), registro_eqsl("B2B", ""));
}

TEST_F(Subidas, EqslFailuresAreTextsThatNeverShowThePassword) {
    ServidorHttps srv(QStringLiteral("127.0.3.2"));
    usar_eqsl(srv.base());
    // An error page that echoes the request, raw and encoded.
    srv.ruta(RUTA_EQSL,
             respuesta(500,
                       "<html><body><h1>Error</h1>\n<p>Bad request /qslcard/importADIF.cfm?"
                       "EQSL_USER=ea1xyz&amp;EQSL_PSWD=s3cr%26t%2Bpw</p>"
                       "<p>password s3cr&amp;t+pw rejected</p></body></html>"));
    // The page carries the password percent-encoded in the echoed query and with an HTML entity in
    // the last paragraph. Both must go, while the words around them, such as "rejected", must
    // stay.
    const QString pagina = subir_eqsl(ajustes(), {1});
    EXPECT_TRUE(pagina.startsWith(QStringLiteral("ErrorBad request"))) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains(QStringLiteral("rejected")));
    EXPECT_FALSE(pagina.contains(QStringLiteral("s3cr"))) << pagina.toStdString();

    // An answer the parser would take a minute or more over.
    srv.ruta(RUTA_EQSL, respuesta(200, QByteArray("<div>").repeated(200000)));
    EXPECT_EQ(subir_eqsl(ajustes(), {1}),
              QStringLiteral("The answer of eQSL could not be read.\n"));

    // Nothing is expected to listen on port 1, so this is a connection failure. The password
    // travels in the GET query, and an error text quoting the full URL would reveal it; the host
    // alone may appear.
    usar_eqsl(QStringLiteral("https://127.0.3.2:1"));
    const QString transporte = subir_eqsl(ajustes(), {1});
    EXPECT_TRUE(transporte.contains(QStringLiteral("127.0.3.2"))) << transporte.toStdString();
    EXPECT_FALSE(transporte.contains(QStringLiteral("s3cr")));
}

TEST_F(Subidas, QrzJudgesEachReplyByItsBody) {
    ServidorHttps srv(QStringLiteral("127.0.3.3"));
    usar_qrz(srv.base());
    struct Caso {
        int status;
        QByteArray cuerpo;
        QString esperado;
        // Requests expected for a batch of two contacts: 2 when the upload goes on after the first
        // reply, 1 when it stops there.
        int peticiones;
    };
    // The reply's fields become lines and their percent codes are decoded, so %3A%20100%25 turns
    // into ": 100%". A literal + stays a +, which is why a+b%2Bc reads a+b+c and not "a b+c".
    const QString razon = QStringLiteral(
        "QRZ.com has send the following reason:STATUS=FAIL\nREASON=duplicate QSO: "
        "100%\nEXTENDED=a+b+c\n");
    // The second row shows that the body outranks the status: a 500 with RESULT=OK still counts as
    // uploaded.
    const Caso casos[] = {
        {200, "RESULT=OK&LOGID=130877825&COUNT=1",
         QStringLiteral("QSO uploaded to QRZ.com (LOGID 130877825)\n").repeated(2), 2},
        {500, "RESULT=OK&LOGID=5",
         QStringLiteral("QSO uploaded to QRZ.com (LOGID 5)\n").repeated(2), 2},
        {200, "RESULT=REPLACE&COUNT=0",
         QStringLiteral("QSO upload to QRZ.com failed!.\n").repeated(2), 2},
        // A rejected record does not stop the next one.
        {200, "STATUS=FAIL&REASON=duplicate%20QSO%3A%20100%25&EXTENDED=a+b%2Bc", razon.repeated(2),
         2},
        // A rejected key stops at once.
        {200, "RESULT=FAIL&REASON=Invalid%20Api%20KEY&STATUS=FAIL",
         QStringLiteral("The API key configured is not correct.\n"), 1},
    };
    for (const Caso& caso : casos) {
        srv.ruta(QStringLiteral("/api"), respuesta(caso.status, caso.cuerpo));
        // The server's count runs on through all the cases, so the difference is what belongs to
        // this one.
        const int antes = srv.contar(QStringLiteral("/api"));
        EXPECT_EQ(subir_qrz(ajustes(), {1, 3}), caso.esperado) << caso.cuerpo.constData();
        EXPECT_EQ(srv.contar(QStringLiteral("/api")) - antes, caso.peticiones)
            << caso.cuerpo.constData();
    }

    // The first two requests come from the first case, and so carry contacts 1 and 3.
    const auto peticiones = srv.peticiones();
    ASSERT_GE(peticiones.size(), 2u);
    EXPECT_EQ(peticiones[0].metodo, "POST");
    EXPECT_EQ(peticiones[0].campo("KEY"), QStringLiteral("ABCD-1234"));
    EXPECT_EQ(peticiones[0].campo("ACTION"), QStringLiteral("INSERT"));
    const auto primero =
        registros_adif(QStringLiteral("EA1XYZ"), FormaAdif::adif, QList<qint64>{1});
    ASSERT_TRUE(primero.ok());
    EXPECT_EQ(peticiones[0].campo("ADIF"), primero->value(0));
    EXPECT_TRUE(peticiones[1].campo("ADIF").startsWith(
        QStringLiteral("<station_callsign:6>EA1XYZ<call:3>C3C<")));
    // Unlike the eQSL records, which end in a line break, a record sent to QRZ holds none.
    EXPECT_FALSE(peticiones[1].campo("ADIF").contains(QLatin1Char('\n')));
}

TEST_F(Subidas, QrzStopsAtAMissingInterface) {
    ServidorHttps srv(QStringLiteral("127.0.3.4"));
    usar_qrz(srv.base());  // nothing at /api: 404
    // Three contacts but one request: a 404 ends the batch, as the remaining contacts would meet
    // the same address.
    EXPECT_EQ(subir_qrz(ajustes(), {1, 2, 3}), QStringLiteral("The API URL could not be found.\n"));
    EXPECT_EQ(srv.contar(QStringLiteral("/api")), 1);
}

TEST_F(Subidas, QrzStopsAtTheFirstConnectionFailureAfterTheRecordsSent) {
    ServidorHttps srv(QStringLiteral("127.0.3.5"));
    srv.ruta(QStringLiteral("/api"), respuesta(200, "RESULT=OK&LOGID=7&COUNT=1"));
    // The relay passes the TLS bytes through unread, so the client still sees the server's
    // certificate. It listens on the server's own IP because that is the name the certificate is
    // checked against. Declared after srv, it is destroyed first.
    UnaConexion relevo(QStringLiteral("127.0.3.5"), srv.puerto());
    usar_qrz(QStringLiteral("https://127.0.3.5:%1").arg(relevo.puerto()));
    // Contact 1 uses up the relay's single connection, contact 2 is refused, and contact 3 is not
    // tried, so there is one success line and one error line.
    EXPECT_EQ(
        subir_qrz(ajustes(), {1, 2, 3}),
        QStringLiteral("QSO uploaded to QRZ.com (LOGID 7)\nUnable to connect to 127.0.3.5.\n"));
    EXPECT_EQ(srv.contar(QStringLiteral("/api")), 1);
}

TEST_F(Subidas, AnUnreadableLogbookIsReportedNotUploaded) {
    ServidorHttps srv(QStringLiteral("127.0.3.6"));
    usar_eqsl(srv.base());
    usar_qrz(srv.base());
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(crear(otro).ok());
    ASSERT_TRUE(usar_libro(otro).ok());
    // Removing the file after it became the current logbook makes the read fail inside the upload
    // itself.
    ASSERT_TRUE(QFile::remove(otro));
    EXPECT_TRUE(
        subir_eqsl(ajustes(), {1}).startsWith(QStringLiteral("The logbook could not be read")));
    EXPECT_TRUE(
        subir_qrz(ajustes(), {1}).startsWith(QStringLiteral("The logbook could not be read")));
    // Requests to paths without an answer are recorded too, so an empty list means that nothing
    // was sent.
    EXPECT_TRUE(srv.peticiones().empty());
}
