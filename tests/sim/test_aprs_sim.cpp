// The simulated APRS-IS server, spoken to over loopback TCP as a client would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "aprs_sim.h"
#include "core/aprs/packet.h"

namespace {

using namespace std::chrono_literals;

// Each row is a whole line and what leer_mensaje must make of it. A final CRLF, LF or nothing is
// accepted alike, and the padding of the nine-character addressee is dropped. The text ends at '{'
// and the number follows it: "a{12}AB" gives "a" and "12AB", without the closing brace. An "ack12"
// comes back as text "ack" with number "12". A position report, a server comment, an addressee
// shorter than nine characters and an empty line give no message.
TEST(AprsSim, ReadsMessageLines) {
    struct Caso {
        const char* linea;
        bool valida;
        // The empty defaults let a rejected row stop at `valida`; its other fields are not
        // compared.
        const char* origen = "";
        const char* destino = "";
        const char* texto = "";
        const char* numero = "";
    } casos[] = {
        {"LU0DEM>APZQVX,TCPIP*,qAC,QX9ZUL-AR::LU1SIM   :Hola{00001\r\n", true, "LU0DEM", "LU1SIM",
         "Hola", "00001"},
        {"LU0DEM>APZQVX,TCPIP*::LU1SIM   :sin numero", true, "LU0DEM", "LU1SIM", "sin numero", ""},
        {"LU0DEM>APZQVX,TCPIP*,qAC,QX9ZUL-AR::LU1SIM   :ack12\n", true, "LU0DEM", "LU1SIM", "ack",
         "12"},
        {"LU0DEM>APZQVX::LU1SIM   :a{12}AB", true, "LU0DEM", "LU1SIM", "a", "12AB"},
        {"LU0DEM-11>APZQVX,TCPIP*:@030405z3430.00S/05815.00Wy", false},
        {"# logresp LU0DEM verified", false},
        {"LU0DEM>APZQVX::SHORT:x", false},
        {"", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linea);
        const auto m = sim::leer_mensaje(QString::fromLatin1(c.linea));
        ASSERT_EQ(m.has_value(), c.valida);
        if (!m) continue;
        EXPECT_EQ(m->origen, c.origen);
        EXPECT_EQ(m->destino, c.destino);
        EXPECT_EQ(m->texto, c.texto);
        EXPECT_EQ(m->numero, c.numero);
    }
}

TEST(AprsSim, PasscodeAgreesWithTheClients) {
    // A fixed value anchors the check: comparing the two implementations alone would also pass if
    // both were wrong in the same way.
    EXPECT_EQ(sim::passcode("N0CALL"), 13023);
    for (const char* call : {"LU0DEM", "lu0dem-11", "EA4SIM", "W1SIM", "A", "PY2SIM-9"})
        EXPECT_EQ(sim::passcode(call), aprs::passcode(call)) << call;
}

// A line-oriented TCP client of the test's own.
class Cliente {
public:
    // A failed connection does not throw; it only leaves conectado_ false, so a test asserts
    // conectado() before going on. The address must be the one opciones() gives the server.
    explicit Cliente(int puerto) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(puerto));
        inet_pton(AF_INET, "127.0.83.2", &a.sin_addr);
        conectado_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Cliente() { ::close(fd_); }
    bool conectado() const { return conectado_; }
    // Sends the text as it stands, so the caller adds the line ending. MSG_NOSIGNAL turns a write
    // to a closed connection into an error instead of a SIGPIPE that would end the test program.
    void enviar(const std::string& linea) {
        (void)!::send(fd_, linea.data(), linea.size(), MSG_NOSIGNAL);
    }
    // The next line holding `trozo`, or an empty text after `limite`.
    std::string esperar(const std::string& trozo, std::chrono::milliseconds limite = 10s) {
        // The deadline is fixed once, so a stream of other lines cannot stretch the wait.
        const auto fin = std::chrono::steady_clock::now() + limite;
        for (;;) {
            std::size_t n;
            // One recv may bring several lines, so what is already held is searched before waiting
            // again. Lines without `trozo` are dropped for good: a test has to expect lines in the
            // order they arrive.
            while ((n = pendiente_.find('\n')) != std::string::npos) {
                std::string linea = pendiente_.substr(0, n + 1);
                pendiente_.erase(0, n + 1);
                if (linea.find(trozo) != std::string::npos) return linea;
            }
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                fin - std::chrono::steady_clock::now());
            if (resta.count() <= 0) return {};
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(resta.count())) <= 0) return {};
            char buf[2048];
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            // A closed connection gives the same empty text as a timeout, so a check for silence
            // should come after one that shows the connection works.
            if (r <= 0) return {};
            pendiente_.append(buf, std::size_t(r));
        }
    }

private:
    int fd_ = -1;
    bool conectado_ = false;
    // Bytes received but not yet looked at, kept between calls: a half line stays here until the
    // rest arrives.
    std::string pendiente_;
};

sim::AprsSim::Opciones opciones() {
    sim::AprsSim::Opciones o;
    o.direccion = "127.0.83.2";
    o.agenda = false;
    // The 1200 ms waits for silence in the tests below span four of these intervals; a longer
    // interval needs longer waits there.
    o.reintento = 300ms;
    o.intentos = 3;
    return o;
}

TEST(AprsSim, LoginIsVerifiedOnlyWithTheRightPasscode) {
    sim::AprsSim aprs(opciones());
    {
        // The inner block closes this connection before the second login is made.
        Cliente c(aprs.puerto());
        ASSERT_TRUE(c.conectado());
        c.enviar("user LU0DEM pass 1 vers test 1\r\n");
        EXPECT_NE(c.esperar("# logresp LU0DEM unverified"), "");
        EXPECT_FALSE(aprs.verificado());
        // What an unverified station sends goes nowhere.
        c.enviar("LU0DEM>APZQVX,TCPIP*::LU1SIM   :hola{00001\r\n");
        EXPECT_EQ(c.esperar(":ack00001", 1500ms), "");
        EXPECT_TRUE(aprs.del_operador().empty());
    }
    Cliente c(aprs.puerto());
    ASSERT_TRUE(c.conectado());
    c.enviar("user LU0DEM pass " + std::to_string(sim::passcode("LU0DEM")) + " vers test 1\r\n");
    // The space before "verified" matters: "unverified" does not match this text.
    EXPECT_NE(c.esperar("# logresp LU0DEM verified"), "");
    EXPECT_TRUE(aprs.verificado());
    EXPECT_EQ(aprs.operador(), "LU0DEM");
}

TEST(AprsSim, StationsRepeatUntilAcknowledgedAndAnswerMessages) {
    sim::AprsSim aprs(opciones());
    Cliente c(aprs.puerto());
    ASSERT_TRUE(c.conectado());
    c.enviar("user LU0DEM pass " + std::to_string(sim::passcode("LU0DEM")) + " vers test 1\r\n");
    ASSERT_NE(c.esperar("verified"), "");

    // Unanswered: sent `intentos` times, then given up.
    const QString n1 = aprs.enviar_al_operador("LU1SIM", "uno");
    // The expected line is built with the number the simulator returned, and the addressee is
    // padded to nine characters.
    const std::string linea =
        "LU1SIM>APDRSM,TCPIP*,qAC,DRAVIKSIM::LU0DEM   :uno{" + n1.toStdString();
    // Each match is taken out of the client's buffer, so three successes mean three separate
    // copies.
    for (int i = 0; i < 3; ++i) EXPECT_NE(c.esperar(linea), "") << "send " << i + 1;
    EXPECT_EQ(c.esperar(linea, 1200ms), "");
    EXPECT_EQ(aprs.envios("LU1SIM", n1), 3);
    EXPECT_FALSE(aprs.confirmado("LU1SIM", n1));

    // Acknowledged at once: no repeat.
    const QString n2 = aprs.enviar_al_operador("EA4SIM", "dos");
    // Waiting for the first copy here also uses it up, so the later check for ":dos{" can only
    // find a repeat.
    ASSERT_NE(c.esperar(":dos{" + n2.toStdString()), "");
    c.enviar("LU0DEM>APZQVX,TCPIP*,qAC,QX9ZUL-AR::EA4SIM   :ack" + n2.toStdString() + "\n");
    // The ack crosses TCP and is handled on the simulator's side, so its effect is waited for
    // rather than read straight after sending.
    EXPECT_TRUE(aprs.esperar([&] { return aprs.confirmado("EA4SIM", n2); }, 5s));
    EXPECT_EQ(c.esperar(":dos{", 1200ms), "");
    EXPECT_EQ(aprs.envios("EA4SIM", n2), 1);

    // The operator's numbered message is acknowledged and answered with a numbered one.
    c.enviar("LU0DEM>APZQVX,TCPIP*,qAC,QX9ZUL-AR::PY2SIM   :Que tal{00007\r\n");
    EXPECT_NE(c.esperar("PY2SIM>APDRSM,TCPIP*,qAC,DRAVIKSIM::LU0DEM   :ack00007"), "");
    // The ack has to come before this reply, since waiting for the ack would have thrown the reply
    // away. The closing '{' requires the reply to be numbered.
    EXPECT_NE(c.esperar("PY2SIM>APDRSM,TCPIP*,qAC,DRAVIKSIM::LU0DEM   :Recibido, 73 de PY2SIM{"),
              "");
    // Just one: the ack sent for "dos" does not count as a message from the operator.
    ASSERT_EQ(aprs.del_operador().size(), 1u);
    EXPECT_EQ(aprs.del_operador()[0].texto, "Que tal");

    // A contest caller only acknowledges the reply.
    aprs.llamar_concurso("LU5DEM");
    ASSERT_NE(c.esperar("LU5DEM>APDRSM,TCPIP*,qAC,DRAVIKSIM::LU0DEM   :QSO DEMO{"), "");
    c.enviar("LU0DEM>APZQVX,TCPIP*,qAC,QX9ZUL-AR::LU5DEM   :QSL LU5DEM nro 1{00008\r\n");
    EXPECT_NE(c.esperar("LU5DEM>APDRSM,TCPIP*,qAC,DRAVIKSIM::LU0DEM   :ack00008"), "");
    // The whole header is matched because PY2SIM's own "Recibido", which the test never
    // acknowledges, may still be repeating.
    EXPECT_EQ(c.esperar("LU5DEM>APDRSM,TCPIP*,qAC,DRAVIKSIM::LU0DEM   :Recibido", 1000ms), "");
}

}  // namespace
