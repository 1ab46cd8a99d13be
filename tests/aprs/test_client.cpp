#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/aprs/client.h"
#include "core/aprs/packet.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "core/hilos/parada.h"
#include "support/aprs/servidor_aprs.h"

namespace {

using namespace std::chrono_literals;

const std::string RUTA = "LU1ABC>APZQVX,TCPIP*,qAC,QX9ZUL-AR::";

// Events as short texts, in the order emitted.
class Eventos {
public:
    Emit salida() {
        return [this](Evento e) {
            std::lock_guard lock(mutex_);
            lista_.push_back(describir(e));
            cv_.notify_all();
        };
    }
    bool esperar(std::size_t n, std::chrono::milliseconds limite = 20s) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limite, [&] { return lista_.size() >= n; });
    }
    bool esperar(const std::string& evento, std::chrono::milliseconds limite = 20s) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limite, [&] {
            return std::find(lista_.begin(), lista_.end(), evento) != lista_.end();
        });
    }
    std::vector<std::string> lista() {
        std::lock_guard lock(mutex_);
        return lista_;
    }

private:
    static std::string describir(const Evento& e) {
        if (const auto* m = std::get_if<ev::aprs_msg>(&e)) {
            return "msg " + m->origen.toStdString() + " " + m->destino.toStdString() + " " +
                   m->mensaje.toStdString();
        }
        if (const auto* a = std::get_if<ev::aprs_ack>(&e)) return "ack " + a->origen.toStdString();
        if (const auto* v = std::get_if<ev::aprs_enviado>(&e)) {
            return "sent " + v->destino.toStdString() + " " + v->texto.toStdString() +
                   (v->ok ? " ok" : " failed");
        }
        if (const auto* c = std::get_if<ev::aprs_conexion>(&e)) return c->conectado ? "up" : "down";
        return "other event";
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lista_;
};

// A wall clock that the test sets.
class RelojPrueba {
public:
    explicit RelojPrueba(std::chrono::system_clock::time_point t)
        : ms_(std::make_shared<std::atomic<long long>>(
              std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch())
                  .count())) {}
    aprs::Reloj reloj() const {
        return [ms = ms_] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms->load()));
        };
    }
    void avanzar(std::chrono::milliseconds d) { ms_->fetch_add(d.count()); }

private:
    std::shared_ptr<std::atomic<long long>> ms_;
};

std::chrono::system_clock::time_point utc(int y, int mo, int d, int h, int mi, int s) {
    const QDateTime t(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

class Cliente : public testing::Test {
protected:
    // Each test its own loopback address.
    void iniciar(const std::string& direccion) {
        servidor = std::make_unique<ServidorAprs>(direccion);
        cfg = std::make_shared<Config>(dir.filePath(QStringLiteral("config.ini")),
                                       credenciales_en_memoria());
        cfg->set(&Ajustes::my_call, QStringLiteral("LU1ABC"));
        cfg->set(&Ajustes::aprs_host, QString(" " + QString::fromStdString(direccion) + " "));
        cfg->set(&Ajustes::aprs_port, QString::number(servidor->puerto()));
        cliente = std::make_unique<APRSClient>(cfg, eventos.salida(), reloj.reloj());
    }

    // Connects and waits for the login and filter lines.
    void conectar() {
        cliente->conectar();
        ASSERT_TRUE(cliente->activo());
        ASSERT_TRUE(servidor->esperar_lineas(2));
    }

    // Lines the client wrote after its login and filter, once at least `al_menos` came.
    std::vector<std::string> escritas(std::size_t al_menos = 0) {
        EXPECT_TRUE(servidor->esperar_lineas(2 + al_menos));
        auto l = servidor->lineas();
        return {l.begin() + std::min<std::size_t>(2, l.size()), l.end()};
    }

    // Sends `datos` followed by a plain message, and waits for that message's event: every
    // line before it has then been handled.
    void entregar(const std::string& datos) {
        const std::string marca = "marca" + std::to_string(++marcas);
        servidor->enviar(datos + "ZZ9ZZ>APRS::LU1ABC   :" + marca + "\r\n");
        ASSERT_TRUE(eventos.esperar("msg ZZ9ZZ LU1ABC " + marca));
    }

    QTemporaryDir dir;
    Eventos eventos;
    RelojPrueba reloj{utc(2023, 12, 3, 4, 5, 30)};
    std::unique_ptr<ServidorAprs> servidor;
    std::shared_ptr<Config> cfg;
    std::unique_ptr<APRSClient> cliente;
    int marcas = 0;
};

TEST_F(Cliente, IniciaSesionYPideSuFiltro) {
    iniciar("127.0.4.1");
    cfg->set(&Ajustes::my_call, QStringLiteral("N0CALL"));
    EXPECT_FALSE(cliente->activo());
    conectar();
    EXPECT_EQ(servidor->lineas(),
              (std::vector<std::string>{"user N0CALL pass 13023 vers Vazadev Dravik 0.13\r\n",
                                        "#filter b/N0CALL-*\r\n"}));
    // A second call does not connect again.
    cliente->conectar();
    EXPECT_EQ(servidor->conexiones(), 1);
}

TEST_F(Cliente, UnFalloDeConexionEsSilencioso) {
    iniciar("127.0.4.2");
    const QString puerto_libre = QString::number(servidor->puerto());
    servidor.reset();  // nothing listens there any more
    struct Caso {
        QString host, puerto;
    };
    const Caso casos[] = {
        {"127.0.4.2", puerto_libre},
        {"127.0.4.2", "catorce"},
        {"127.0.4.2", ""},
        {"127.0.4.2", "70000"},
        {"", "14580"},
    };
    for (const Caso& c : casos) {
        cfg->set(&Ajustes::aprs_host, c.host);
        cfg->set(&Ajustes::aprs_port, c.puerto);
        APRSClient otro(cfg, eventos.salida(), reloj.reloj());
        otro.conectar();
        EXPECT_FALSE(otro.activo()) << c.host.toStdString() << ':' << c.puerto.toStdString();
        // Without a connection sends go nowhere, silently.
        otro.enviar(QStringLiteral("LU9XYZ"), QStringLiteral("hola"), true);
        otro.baliza();
    }
    EXPECT_TRUE(eventos.lista().empty());
}

TEST_F(Cliente, NumeraSoloLosMensajesConAcuse) {
    iniciar("127.0.4.3");
    // Sent before the connection: lost, but the number is used.
    cliente->enviar(QStringLiteral("LU9XYZ"), QStringLiteral("perdido"), true);
    conectar();
    cliente->enviar(QStringLiteral("LU9XYZ"), QStringLiteral("uno"), true);
    cliente->enviar(QStringLiteral("LU9X"), QStringLiteral("sin acuse"), false);
    cliente->enviar(QStringLiteral("LU9XYZ"), QString::fromUtf8("dos ñ"), true);
    EXPECT_EQ(escritas(3), (std::vector<std::string>{RUTA + "LU9XYZ   :uno{00002\r\n",
                                                     RUTA + "LU9X     :sin acuse\r\n",
                                                     RUTA + "LU9XYZ   :dos ñ{00003\r\n"}));
}

TEST_F(Cliente, RecibeMensajesYAcuses) {
    iniciar("127.0.4.4");
    conectar();
    const std::string guion =
        "# javAPRSSrvr 4.3.0b17 keepalive\r\n"
        "LU9XYZ>APRS,TCPIP*,qAC,T2ARG::LU1ABC   :hola{1\r\n"
        "LU9XYZ>APRS,TCPIP*,qAC,T2ARG::LU1ABC   :hola{1\n"
        "LU9XYZ>APRS,TCPIP*,qAC,T2ARG::LU1ABC   :chau{1\r\n"
        "EA4GKQ-9>APDR15,TCPIP*,qAC,T2SPAIN::LU1ABC-11:sin numero\r\n"
        "EA4GKQ-9>APDR15,TCPIP*,qAC,T2SPAIN::LU1ABC-11:sin numero\n"
        "W1ABC>APRS,TCPIP*::LU1ABC   :reply{12}AB\r\n"
        "LU9XYZ>APRS,TCPIP*::LU1ABC   :ack00001\r\n"
        "LU9XYZ>APRS,TCPIP*::LU1ABC   :rej00002\r\n"
        "LU1ABC-9>APDR16,TCPIP*,qAC,T2ARG:=3430.00S/05815.00W[\r\n"
        "esto no es un paquete\r\n"
        "\r\n"
        "  #no es un comentario\n"
        "LU9XYZ>APRS::LU1ABC   :a\xF1o\r\n"
        "LU9XYZ>APRS::LU1ABC   :fin\r\n";
    testing::internal::CaptureStdout();
    // In small pieces, cutting lines and CR LF pairs apart.
    for (std::size_t i = 0; i < guion.size(); i += 23) {
        servidor->enviar(guion.substr(i, 23));
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(eventos.esperar(8));
    const std::string consola = testing::internal::GetCapturedStdout();
    EXPECT_EQ(eventos.lista(), (std::vector<std::string>{
                                   "msg LU9XYZ LU1ABC hola",
                                   "msg LU9XYZ LU1ABC chau",
                                   "msg EA4GKQ-9 LU1ABC-11 sin numero",
                                   "msg EA4GKQ-9 LU1ABC-11 sin numero",
                                   "msg W1ABC LU1ABC reply",
                                   "ack LU9XYZ",
                                   "msg LU9XYZ LU1ABC año",
                                   "msg LU9XYZ LU1ABC fin",
                               }));
    EXPECT_EQ(escritas(4), (std::vector<std::string>{
                               RUTA + "LU9XYZ   :ack1\n",
                               RUTA + "LU9XYZ   :ack1\n",
                               RUTA + "LU9XYZ   :ack1\n",
                               RUTA + "W1ABC    :ack12\n",
                           }));
    EXPECT_EQ(consola,
              "Error parsing packet: packet has no body\n"
              "Error parsing packet: packet is empty\n"
              "Error parsing packet: packet has no body\n");
}

// A server that never ends its line cannot make the client hold it all: past 64 KiB the
// unfinished line is dropped, and what follows of it no longer parses.
TEST_F(Cliente, UnaLineaSinFinNoCreceSinLimite) {
    iniciar("127.0.4.13");
    conectar();
    testing::internal::CaptureStdout();
    entregar("LU9XYZ>APRS::LU1ABC   :" + std::string(70000, 'x') + "\n");
    const std::string consola = testing::internal::GetCapturedStdout();
    EXPECT_EQ(eventos.lista(), std::vector<std::string>{"msg ZZ9ZZ LU1ABC marca1"});
    EXPECT_EQ(consola, "Error parsing packet: packet has no body\n");
}

TEST_F(Cliente, UnRepetidoValeOtraVezPasadosDiezMinutos) {
    iniciar("127.0.4.5");
    conectar();
    const std::string hola = "LU9XYZ>APRS,TCPIP*::LU1ABC   :hola{7\r\n";
    entregar(hola);
    reloj.avanzar(599s);
    entregar(hola);
    reloj.avanzar(2s);  // 601 s after the first one was accepted
    entregar(hola);
    reloj.avanzar(599s);  // 599 s after the third one, whose time was stored anew
    entregar(hola);
    EXPECT_EQ(eventos.lista(),
              (std::vector<std::string>{"msg LU9XYZ LU1ABC hola", "msg ZZ9ZZ LU1ABC marca1",
                                        "msg ZZ9ZZ LU1ABC marca2", "msg LU9XYZ LU1ABC hola",
                                        "msg ZZ9ZZ LU1ABC marca3", "msg ZZ9ZZ LU1ABC marca4"}));
    // Every copy is acknowledged.
    EXPECT_EQ(escritas(4), std::vector<std::string>(4, RUTA + "LU9XYZ   :ack7\n"));
}

// Only a message to this station, numbered as the message format has it, is acknowledged,
// and with that number alone; every message is still reported.
TEST_F(Cliente, AcusaSoloLoNumeradoParaEstaEstacion) {
    iniciar("127.0.4.6");
    conectar();
    struct Caso {
        std::string linea;
        std::string evento;
        std::string acuse;  // empty: none
    };
    const Caso casos[] = {
        {"LU9XYZ>APRS::LU1ABC   :hola {braces} here", "msg LU9XYZ LU1ABC hola {braces} here", ""},
        {"LU9XYZ>APRS::LU1ABC   :a {b} c{7", "msg LU9XYZ LU1ABC a {b} c", "LU9XYZ   :ack7"},
        {"W1ABC>APRS::LU1ABC   :reply{12}AB", "msg W1ABC LU1ABC reply", "W1ABC    :ack12"},
        {"LU9XYZ>APRS::lu1abc   :minusculas{8", "msg LU9XYZ lu1abc minusculas", "LU9XYZ   :ack8"},
        {"LU9XYZ>APRS::LU1ABC-11:a la baliza{9", "msg LU9XYZ LU1ABC-11 a la baliza",
         "LU9XYZ   :ack9"},
        {"LU9XYZ>APRS::LU1ABC-5 :otro ssid{10", "msg LU9XYZ LU1ABC-5 otro ssid", ""},
        // The station's own tracker writing to a third party.
        {"LU1ABC-9>APRS::LU9XYZ   :de mi tracker{11", "msg LU1ABC-9 LU9XYZ de mi tracker", ""},
        // A CR inside what would be the number, then a would-be second command.
        {"LU9XYZ>APRS::LU1ABC   :hola{12\r#filter b/EVIL-*", "", ""},
        {"LU9XYZ>APRS::LU1ABC1  :casi{13", "msg LU9XYZ LU1ABC1 casi", ""},
    };
    std::vector<std::string> eventos_esperados, acuses_esperados;
    for (const Caso& c : casos) {
        servidor->enviar(c.linea + "\r\n");
        if (!c.evento.empty()) eventos_esperados.push_back(c.evento);
        if (!c.acuse.empty()) acuses_esperados.push_back(RUTA + c.acuse + "\n");
    }
    // A last acknowledged message: once its acknowledgement is in, so is every earlier one.
    servidor->enviar("ZZ9ZZ>APRS::LU1ABC   :fin{99\r\n");
    eventos_esperados.push_back("msg ZZ9ZZ LU1ABC fin");
    acuses_esperados.push_back(RUTA + "ZZ9ZZ    :ack99\n");
    ASSERT_TRUE(servidor->esperar_linea(acuses_esperados.back()));
    // The CR line is reported too, with its text as it came; the last event may follow its
    // acknowledgement.
    ASSERT_TRUE(eventos.esperar(eventos_esperados.size() + 1));
    auto lista = eventos.lista();
    ASSERT_EQ(lista.size(), eventos_esperados.size() + 1);
    EXPECT_EQ(lista[7], "msg LU9XYZ LU1ABC hola{12\r#filter b/EVIL-*");
    lista.erase(lista.begin() + 7);
    EXPECT_EQ(lista, eventos_esperados);
    EXPECT_EQ(escritas(), acuses_esperados);
}

TEST_F(Cliente, Baliza) {
    iniciar("127.0.4.7");
    cfg->set(&Ajustes::aprs_lat, QStringLiteral("-34.5"));
    cfg->set(&Ajustes::aprs_lon, QStringLiteral("-58.25"));
    conectar();
    const std::string esperada =
        "LU1ABC-11>APZQVX,TCPIP*:@030405z3430.00S/05815.00WyVazadev Dravik by QX9ZUL - "
        "https://www.qrz.com/db/LU1ABC\n";
    cliente->baliza_en_hilo();
    ASSERT_TRUE(servidor->esperar_linea(esperada));
    // Settings are read afresh at each beacon.
    for (const char* ssid : {"0", "16", "once"}) {
        cfg->set(&Ajustes::aprs_ssid, QString::fromLatin1(ssid));
        cliente->baliza();
    }
    cfg->set(&Ajustes::aprs_ssid, QStringLiteral("3"));
    cliente->baliza();
    EXPECT_EQ(escritas(2),
              (std::vector<std::string>{
                  esperada,
                  "LU1ABC-3>APZQVX,TCPIP*:@030405z3430.00S/05815.00WyVazadev Dravik by QX9ZUL - "
                  "https://www.qrz.com/db/LU1ABC\n"}));
}

TEST_F(Cliente, TresEscritoresNoMezclanSusLineas) {
    iniciar("127.0.4.8");
    conectar();
    constexpr int N = 150;
    std::thread mensajes([&] {
        for (int i = 0; i < N; ++i) {
            cliente->enviar(QStringLiteral("LU9XYZ"), QStringLiteral("mensaje %1").arg(i), true);
        }
    });
    std::thread balizas([&] {
        for (int i = 0; i < N; ++i) cliente->baliza();
    });
    std::string entrantes;
    for (int i = 0; i < N; ++i) {
        entrantes +=
            "EA4GKQ>APRS::LU1ABC   :m" + std::to_string(i) + "{" + std::to_string(i) + "\n";
    }
    servidor->enviar(entrantes);
    mensajes.join();
    balizas.join();

    std::vector<std::string> esperadas_mensajes, esperadas_acks, recibidas_mensajes, recibidas_acks;
    for (int i = 0; i < N; ++i) {
        char numero[8];
        std::snprintf(numero, sizeof numero, "%05d", i + 1);
        esperadas_mensajes.push_back(RUTA + "LU9XYZ   :mensaje " + std::to_string(i) + "{" +
                                     numero + "\r\n");
        esperadas_acks.push_back(RUTA + "EA4GKQ   :ack" + std::to_string(i) + "\n");
    }
    const std::string baliza =
        "LU1ABC-11>APZQVX,TCPIP*:@030405z0000.00N/00000.00EyVazadev Dravik by QX9ZUL - "
        "https://www.qrz.com/db/LU1ABC\n";
    int balizas_enteras = 0;
    for (const std::string& l : escritas(3 * N)) {
        if (l == baliza) {
            ++balizas_enteras;
        } else if (l.find(":ack") != std::string::npos) {
            recibidas_acks.push_back(l);
        } else {
            recibidas_mensajes.push_back(l);
        }
    }
    // Each writer's lines arrive whole and in its own order.
    EXPECT_EQ(balizas_enteras, N);
    EXPECT_EQ(recibidas_mensajes, esperadas_mensajes);
    EXPECT_EQ(recibidas_acks, esperadas_acks);
}

// A lost line is reported and made again; what could not be written is said so, and the
// next connection carries on with the message numbers.
TEST_F(Cliente, ConexionPerdidaSeRehace) {
    iniciar("127.0.4.9");
    conectar();
    servidor->enviar("LU9XYZ>APRS::LU1ABC   :ultimo\r\n");
    servidor->cerrar_conexion();
    ASSERT_TRUE(eventos.esperar("down"));
    EXPECT_EQ(eventos.lista(), (std::vector<std::string>{"msg LU9XYZ LU1ABC ultimo", "down"}));
    EXPECT_TRUE(cliente->activo());
    EXPECT_EQ(cliente->enviar(QStringLiteral("LU9XYZ"), QStringLiteral("nadie"), true),
              aprs::Envio::fallido);

    ASSERT_TRUE(eventos.esperar("up"));
    // The client may tell of its line before the server's side has counted it.
    ASSERT_TRUE(servidor->esperar_conexion(2));
    EXPECT_EQ(servidor->conexiones(), 2);
    EXPECT_EQ(cliente->enviar(QStringLiteral("LU9XYZ"), QStringLiteral("otra vez"), true),
              aprs::Envio::enviado);
    EXPECT_EQ(escritas(3), (std::vector<std::string>{
                               "user LU1ABC pass " + std::to_string(aprs::passcode("LU1ABC")) +
                                   " vers Vazadev Dravik 0.13\r\n",
                               "#filter b/LU1ABC-*\r\n", RUTA + "LU9XYZ   :otra vez{00002\r\n"}));
    entregar("");
}

// While the server stays away the client keeps trying, and reads the settings afresh at
// each attempt.
TEST_F(Cliente, ReintentaMientrasElServidorNoEsta) {
    iniciar("127.0.4.14");
    conectar();
    servidor.reset();
    ASSERT_TRUE(eventos.esperar("down"));
    std::this_thread::sleep_for(2500ms);  // past the first wait: that attempt found nobody
    EXPECT_EQ(eventos.lista(), std::vector<std::string>{"down"});
    servidor = std::make_unique<ServidorAprs>("127.0.4.14");
    cfg->set(&Ajustes::aprs_port, QString::number(servidor->puerto()));
    ASSERT_TRUE(eventos.esperar("up"));
    EXPECT_EQ(escritas(), std::vector<std::string>{});  // login and filter only
    entregar("");
}

TEST_F(Cliente, Cerrar) {
    iniciar("127.0.4.10");
    cliente->cerrar();  // before any connection: harmless, and it stays closed
    cliente->conectar();
    EXPECT_FALSE(cliente->activo());
    EXPECT_EQ(servidor->conexiones(), 0);

    cliente = std::make_unique<APRSClient>(cfg, eventos.salida(), reloj.reloj());
    conectar();
    cliente->cerrar();
    EXPECT_FALSE(cliente->activo());
    EXPECT_TRUE(servidor->esperar_cierre_del_cliente());
    EXPECT_EQ(servidor->conexiones(), 1);
}

// The window may go away once cerrar returned: no event may be on its way or follow.
TEST_F(Cliente, CerrarEsperaAlEventoEnCursoYNoDejaOtros) {
    iniciar("127.0.4.12");
    std::mutex m;
    std::condition_variable cv;
    bool dentro = false, seguir = false;
    std::vector<std::string> recibidos;
    cliente = std::make_unique<APRSClient>(
        cfg,
        [&](Evento e) {
            std::unique_lock lock(m);
            recibidos.push_back(std::get<ev::aprs_msg>(e).mensaje.toStdString());
            dentro = true;
            cv.notify_all();
            cv.wait(lock, [&] { return seguir; });
        },
        reloj.reloj());
    conectar();
    servidor->enviar(
        "LU9XYZ>APRS::LU1ABC   :primero\r\n"
        "LU9XYZ>APRS::LU1ABC   :segundo\r\n");
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return dentro; }));
    }
    std::atomic<bool> cerrado{false};
    std::thread t([&] {
        cliente->cerrar();
        cerrado = true;
    });
    while (cliente->activo()) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(cerrado.load());  // still waiting for the event in progress
    {
        std::lock_guard lock(m);
        seguir = true;
    }
    cv.notify_all();
    t.join();
    cliente.reset();
    EXPECT_EQ(recibidos, std::vector<std::string>{"primero"});
}

TEST_F(Cliente, ConectarEnSuHilo) {
    iniciar("127.0.4.11");
    cliente->conectar_en_hilo();
    ASSERT_TRUE(servidor->esperar_lineas(2));
    entregar("");
    EXPECT_TRUE(cliente->activo());
}

// Text from other stations is UTF-8 when it is valid UTF-8, else one character a byte;
// a character split between two reads stays whole.
TEST_F(Cliente, LeeUtf8YSiNoLatin1) {
    iniciar("127.13.1.1");
    conectar();
    servidor->enviar(
        "PY2ABC>APRS::LU1ABC   :S\xC3\xA3o Paulo\r\n"
        "LU9XYZ>APRS::LU1ABC   :a\xF1o\r\n"
        "EA4GKQ>APRS::LU1ABC   :caf\xE9 \xC3\r\n"
        "DL1AAA>APRS::LU1ABC   :10 \xE2\x82");
    std::this_thread::sleep_for(300ms);
    servidor->enviar("\xAC\r\n");
    entregar("");
    EXPECT_EQ(eventos.lista(), (std::vector<std::string>{
                                   "msg PY2ABC LU1ABC S\u00e3o Paulo",
                                   "msg LU9XYZ LU1ABC a\u00f1o",
                                   "msg EA4GKQ LU1ABC caf\u00e9 \u00c3",
                                   "msg DL1AAA LU1ABC 10 \u20ac",
                                   "msg ZZ9ZZ LU1ABC marca1",
                               }));
}

// A server sending garbage gets a few console lines a second, and the count of the rest.
TEST_F(Cliente, LosErroresDeLecturaSeLimitanPorSegundo) {
    iniciar("127.13.1.2");
    conectar();
    constexpr int BASURA = 3000;
    std::string guion;
    for (int i = 0; i < BASURA; ++i) guion += "basura " + std::to_string(i) + "\r\n";
    testing::internal::CaptureStdout();
    entregar(guion);
    // The count of the last second comes once it is over, while the server is silent.
    std::this_thread::sleep_for(1600ms);
    const std::string consola = testing::internal::GetCapturedStdout();
    int mostradas = 0, contadas = 0, otras = 0;
    std::size_t inicio = 0;
    for (std::size_t fin; (fin = consola.find('\n', inicio)) != std::string::npos;
         inicio = fin + 1) {
        const std::string l = consola.substr(inicio, fin - inicio);
        int n = 0;
        if (l == "Error parsing packet: packet has no body") {
            ++mostradas;
        } else if (std::sscanf(l.c_str(), "Error parsing packet: (%d more lines left out)", &n) ==
                   1) {
            contadas += n;
        } else {
            ++otras;
        }
    }
    EXPECT_EQ(otras, 0) << consola;
    EXPECT_GE(mostradas, 1);
    EXPECT_LE(mostradas, 3 * 5) << "more than a few lines a second";
    EXPECT_EQ(mostradas + contadas, BASURA);
}

// A server that accepts and never reads: the form's sends stop waiting for it, and how
// each ended comes later as an event.
TEST_F(Cliente, UnServidorQueNoLeeNoRetieneAlQueEnvia) {
    iniciar("127.13.1.3");
    conectar();
    servidor->dejar_de_leer();
    const QString grande(256 * 1024, u'x');
    aprs::Envio r = aprs::Envio::enviado;
    int envios = 0;
    while (r == aprs::Envio::enviado && envios < 200) {
        r = cliente->enviar(QStringLiteral("LU9XYZ"), grande, false);
        ++envios;
    }
    ASSERT_EQ(r, aprs::Envio::pendiente) << "after " << envios << " sends";
    // How the waiting message ended (written once the buffers gave way, or failed) comes
    // as an event; no other send was reported so.
    ASSERT_TRUE(eventos.esperar(1, 30s));
    const auto lista = eventos.lista();
    ASSERT_EQ(lista.size(), 1u);
    const std::string principio = "sent LU9XYZ " + grande.toStdString();
    EXPECT_TRUE(lista[0] == principio + " ok" || lista[0] == principio + " failed");
}

// What waits for the interface is bounded: past the limit messages are counted, and the
// count reaches the interface with the next message or when asked once nothing waits.
TEST_F(Cliente, LoQueEsperaAlInterfazTieneUnLimite) {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Evento> retenidos;
    iniciar("127.13.1.4");
    cliente = std::make_unique<APRSClient>(
        cfg,
        [&](Evento e) {
            std::lock_guard lock(m);
            retenidos.push_back(std::move(e));
            cv.notify_all();
        },
        reloj.reloj());
    conectar();
    constexpr int DE_MAS = 300;
    constexpr int TOTAL = APRSClient::EN_COLA_MAXIMO + DE_MAS;
    std::string guion;
    for (int i = 0; i < TOTAL; ++i) {
        guion += "LU9XYZ>APRS::LU1ABC   :m" + std::to_string(i) + "{" + std::to_string(i) + "\r\n";
    }
    servidor->enviar(guion);
    // Every one of them is read and acknowledged all the same.
    ASSERT_TRUE(servidor->esperar_lineas(2 + TOTAL, 30s));
    std::this_thread::sleep_for(200ms);
    {
        std::lock_guard lock(m);
        EXPECT_EQ(int(retenidos.size()), APRSClient::EN_COLA_MAXIMO);
    }
    EXPECT_EQ(cliente->tomar_omitidos(), 0) << "counted while events still wait";
    {
        std::lock_guard lock(m);
        retenidos.clear();
    }
    servidor->enviar("W1ABC>APRS::LU1ABC   :luego\r\n");
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return !retenidos.empty(); }));
    const auto* luego = std::get_if<ev::aprs_msg>(&retenidos.front());
    ASSERT_NE(luego, nullptr);
    EXPECT_EQ(luego->mensaje, "luego");
    EXPECT_EQ(luego->omitidos, DE_MAS);
    retenidos.clear();
    lock.unlock();
    EXPECT_EQ(cliente->tomar_omitidos(), 0);
}

// The answer to a message goes to its sender as received and is reported right after it.
TEST_F(Cliente, LaRespuestaSaleTrasElMensajeQueLaPidio) {
    iniciar("127.13.1.5");
    std::atomic<int> despues{0};
    cliente->al_recibir([&](const QString& origen, const QString& destino,
                            const QString& mensaje) -> std::optional<aprs::Contestacion> {
        if (mensaje != QLatin1String("CQ TEST")) return std::nullopt;
        return aprs::Contestacion{QStringLiteral("QSL %1 para %2").arg(origen, destino),
                                  [&] { despues += eventos.lista().size() == 2 ? 1 : 100; }};
    });
    conectar();
    entregar("LU9XYZ-7>APRS::LU1ABC-11:CQ TEST{5\r\nW1ABC>APRS::LU1ABC   :hola\r\n");
    EXPECT_EQ(eventos.lista(), (std::vector<std::string>{
                                   "msg LU9XYZ-7 LU1ABC-11 CQ TEST",
                                   "sent LU9XYZ-7 QSL LU9XYZ-7 para LU1ABC-11 ok",
                                   "msg W1ABC LU1ABC hola",
                                   "msg ZZ9ZZ LU1ABC marca1",
                               }));
    EXPECT_EQ(escritas(2), (std::vector<std::string>{
                               RUTA + "LU9XYZ-7 :ack5\n",
                               RUTA + "LU9XYZ-7 :QSL LU9XYZ-7 para LU1ABC-11\r\n",
                           }));
    // Once, after the reply was reported and before the next message.
    EXPECT_EQ(despues.load(), 1);
}

}  // namespace

namespace {

// A handler that ends the client (the window closing on a message) must not wait for
// itself, and nothing is raised after the close.
TEST_F(Cliente, CerrarDesdeSuPropioAvisoNoSeEsperaASiMismo) {
    iniciar("127.22.4.1");
    auto volvio = std::make_shared<Parada>();
    std::atomic<int> tras_cierre{0};
    std::atomic<bool> cerrado{false};
    cliente = std::make_unique<APRSClient>(
        cfg,
        [this, volvio, &tras_cierre, &cerrado](const Evento& e) {
            if (cerrado) ++tras_cierre;
            if (!std::holds_alternative<ev::aprs_msg>(e) || cerrado.exchange(true)) return;
            cliente->cerrar();
            volvio->set();
        },
        reloj.reloj());
    conectar();
    servidor->enviar("ZZ9ZZ>APRS::LU1ABC   :uno{1\r\nZZ9ZZ>APRS::LU1ABC   :dos{2\r\n");
    ASSERT_TRUE(volvio->wait(20s));
    EXPECT_FALSE(cliente->activo());
    cliente.reset();
    EXPECT_EQ(tras_cierre.load(), 0);
}

}  // namespace
