// The APRS tab's chat and form and the contest responder, through the real APRS-IS client
// against the loopback line server.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <thread>

#include "core/aprs/client.h"
#include "core/concursos/respondedor.h"
#include "lang/formato.h"
#include "support/aprs/servidor_aprs.h"
#include "ui/bridge.h"
#include "ui/tabs/aprs.h"
#include "ui/tabs/aprs/fixture.h"
#include "ui/tabs/aprs_chat.h"

namespace {

using namespace std::chrono_literals;

// What the server receives before the addressee. The tests append the addressee padded with blanks
// to nine characters, then a colon and the text; LU1ABC is the call the fixture sets.
const std::string RUTA = "LU1ABC>APZQVX,TCPIP*,qAC,QX9ZUL-AR::";

// Wires server, client, responder, bridge and tab together as the window would. A test stores its
// contests first and then calls iniciar, because the panel reads them when the tab is built; the
// helpers below then wait for results that arrive through the event loop.
class Pestana : public ConConcursos {
protected:
    // A client connected to its own server at `direccion`, or never connected when empty.
    // Its events reach the tab as the window hands them on.
    void iniciar(const std::string& direccion) {
        if (!direccion.empty()) {
            // The server comes first because its port is known only once it exists, and the
            // settings must hold it before the client connects.
            servidor_ = std::make_unique<ServidorAprs>(direccion);
            cfg_->set(&Ajustes::aprs_host, QString::fromStdString(direccion));
            cfg_->set(&Ajustes::aprs_port, QString::number(servidor_->puerto()));
        }
        // The deleter does nothing: the fixture still owns the settings, and the client only needs
        // a shared_ptr to them. They must outlive the client.
        cfg_compartida_ = std::shared_ptr<Config>(cfg_.get(), [](Config*) {});
        bridge_ = std::make_unique<Bridge>();
        // The handler looks up tab_ when an event arrives, not when it is connected, so the bridge
        // can be wired before the tab is built at the end.
        QObject::connect(bridge_.get(), &Bridge::evento, bridge_.get(), [this](const Evento& e) {
            if (const auto* m = std::get_if<ev::aprs_msg>(&e)) {
                // The count of skipped messages goes in before the message that carries it, so the
                // chat keeps the order of arrival. A count of 0 adds no row.
                tab_->omitidos(m->omitidos);
                tab_->recibido(m->origen, m->destino, m->mensaje);
            } else if (const auto* v = std::get_if<ev::aprs_enviado>(&e)) {
                tab_->enviado(v->destino, v->texto, v->ok);
            } else if (const auto* q = std::get_if<ev::qso_concurso>(&e)) {
                // The reload is asked for before the contact is recorded in qsos_, so a test that
                // has seen esperar_qso succeed can call contactos and get the new count.
                if (q->anotado) tab_->concursos->cargar();
                tab_->fallo_concurso(*q);
                qsos_.push_back(*q);
            }
        });
        cliente_ = std::make_unique<APRSClient>(cfg_compartida_, bridge_->emisor());
        auto respondedor =
            std::make_shared<concursos::Respondedor>(concursos::Respondedor::Servicios{
                [this] { return cfg_->get(&Ajustes::my_call); }, bridge_->emisor(), {}});
        // The callback holds its own shared_ptr, which keeps the responder alive after this
        // function returns. What responder returns is handed back to the client.
        cliente_->al_recibir([respondedor](const QString& o, const QString& d, const QString& m) {
            return respondedor->responder(o, d, m);
        });
        if (servidor_) {
            cliente_->conectar();
            // The login and the filter are the two lines awaited here; escritas skips the same
            // two.
            ASSERT_TRUE(servidor_->esperar_lineas(2));
        }
        AprsTab::Servicios s;
        s.enviar = [this](const QString& a, const QString& m, bool c) {
            return cliente_->enviar(a, m, c);
        };
        // A fixed time, so entries read 10:15 whenever the test runs. The contests panel has a
        // clock of its own, ahora_.
        s.ahora = [] { return QDateTime(QDate(2025, 6, 1), QTime(10, 15, 42)); };
        s.concursos = servicios_panel();
        tab_ = std::make_unique<AprsTab>(L, std::move(s));
    }
    // The client goes first because it holds the bridge's emitter, then the bridge, whose handler
    // uses the tab, and the tab last. The server lives on until the fixture is destroyed, so the
    // client closes against a live peer.
    void TearDown() override {
        cliente_.reset();
        bridge_.reset();
        tab_.reset();
    }

    QStringList chat() const { return tab_->entradas(); }
    // Lines the server received after the login and filter, once `n` came.
    std::vector<std::string> escritas(std::size_t n) {
        // Returns all the lines after the first two, not just n, so a comparison with the whole
        // vector also catches a line too many that has already arrived.
        EXPECT_TRUE(servidor_->esperar_lineas(2 + n));
        auto l = servidor_->lineas();
        return {l.begin() + 2, l.end()};
    }
    bool esperar_chat(int n) {
        // Waits up to 400 * 50 ms = 20 s. qWait keeps the event loop turning, without which queued
        // events would not reach the tab.
        for (int i = 0; i < 400 && chat().size() < n; ++i) QTest::qWait(50);
        return chat().size() >= n;
    }
    // The contacts column of a contest once the panel has read the store.
    QString contactos(int fila) {
        for (int i = 0; i < 200 && tab_->concursos->ocupado(); ++i) QTest::qWait(50);
        const QTreeWidgetItem* f = tab_->concursos->tabla->topLevelItem(fila);
        // A missing row gives a text that matches no count, so the comparison fails legibly
        // instead of reading through a null item.
        return f ? f->text(4) : QStringLiteral("(no row)");
    }
    bool esperar_qso() {
        // Up to 30 s, longer than for the chat, since the event comes only when the contact has
        // been dealt with in the store.
        for (int i = 0; i < 600 && qsos_.empty(); ++i) QTest::qWait(50);
        return !qsos_.empty();
    }

    // Null after iniciar with an empty address, so escritas must not be called in those tests.
    std::unique_ptr<ServidorAprs> servidor_;
    std::shared_ptr<Config> cfg_compartida_;
    std::unique_ptr<Bridge> bridge_;
    std::unique_ptr<APRSClient> cliente_;
    std::unique_ptr<AprsTab> tab_;
    // Contest contacts in order of arrival, those the logbook refused included.
    std::vector<ev::qso_concurso> qsos_;
};

TEST_F(Pestana, TheFormSendsAndKeepsTheAddressee) {
    iniciar("127.13.2.31");
    EXPECT_TRUE(tab_->sin_confirma->isChecked());
    QTest::keyClicks(tab_->destino, QStringLiteral("lu9xyz-7"));
    EXPECT_EQ(tab_->destino->text(), "LU9XYZ-7");
    QTest::keyClicks(tab_->mensaje, QStringLiteral("hola  "));
    QTest::keyClick(tab_->mensaje, Qt::Key_Return);
    EXPECT_EQ(tab_->mensaje->text(), "");
    EXPECT_EQ(tab_->destino->text(), "LU9XYZ-7");

    // With confirmation on, the line sent ends in a message number, {00001 for the first, while
    // the chat entry shows the text without it.
    tab_->confirma->click();
    QTest::keyClicks(tab_->mensaje, QStringLiteral("¿me copias?"));
    tab_->boton->click();
    EXPECT_EQ(chat(), (QStringList{"Para\t LU9XYZ-7\t HORA\t 10:15> hola  ",
                                   "Para\t LU9XYZ-7\t HORA\t 10:15> ¿me copias?"}));
    // LU9XYZ-7 has eight characters, so one blank pads it to nine. The two blanks after the first
    // hola were typed and must survive.
    EXPECT_EQ(escritas(2), (std::vector<std::string>{RUTA + "LU9XYZ-7 :hola  \r\n",
                                                     RUTA + "LU9XYZ-7 :¿me copias?{00001\r\n"}));
}

TEST_F(Pestana, EmptyFieldsSendNothing) {
    iniciar("127.13.2.32");
    struct Caso {
        const char* destino;
        const char* mensaje;
    };
    // Both ways of sending are tried on each case, and the fields must keep their contents
    // exactly, even an addressee of blanks only.
    for (const Caso& c : {Caso{"", "hola"}, Caso{"   ", "hola"}, Caso{"LU9XYZ", ""}}) {
        tab_->destino->setText(QString::fromLatin1(c.destino));
        tab_->mensaje->setText(QString::fromLatin1(c.mensaje));
        QTest::keyClick(tab_->mensaje, Qt::Key_Return);
        tab_->boton->click();
        EXPECT_EQ(tab_->destino->text(), c.destino);
        EXPECT_EQ(tab_->mensaje->text(), c.mensaje);
    }
    EXPECT_TRUE(chat().isEmpty());
    // Anything sent now is the first line after the login.
    tab_->destino->setText(QStringLiteral("LU9XYZ"));
    tab_->mensaje->setText(QStringLiteral("marca"));
    tab_->enviar();
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "LU9XYZ   :marca\r\n"});
}

// APRS addressees have 9 characters at most: a longer one is refused in the form, which
// says so while it is too long.
TEST_F(Pestana, ALongerAddresseeIsRefusedAndSaidSo) {
    iniciar("127.13.2.1");
    // isVisible is true only when the parents are shown too, so without this the checks on the
    // warning label could not pass.
    tab_->show();
    // Nine characters, exactly the limit, so no warning yet; the 3 typed next makes ten.
    QTest::keyClicks(tab_->destino, QStringLiteral("lu9xyz-12"));
    EXPECT_FALSE(tab_->aviso_destino->isVisible());
    QTest::keyClicks(tab_->destino, QStringLiteral("3"));
    EXPECT_EQ(tab_->destino->text(), "LU9XYZ-123");
    EXPECT_TRUE(tab_->aviso_destino->isVisible());
    EXPECT_EQ(tab_->aviso_destino->text(), L.APRS_DESTINO_LARGO);
    // The same words are set for screen readers, not just drawn in the label.
    EXPECT_EQ(tab_->destino->accessibleDescription(), L.APRS_DESTINO_LARGO);
    QTest::keyClicks(tab_->mensaje, QStringLiteral("hola"));
    QTest::keyClick(tab_->mensaje, Qt::Key_Return);
    EXPECT_EQ(tab_->mensaje->text(), "hola");
    EXPECT_TRUE(chat().isEmpty());

    QTest::keyClick(tab_->destino, Qt::Key_Backspace);
    EXPECT_FALSE(tab_->aviso_destino->isVisible());
    // The message kept by the refusal goes out without being typed again. The addressee now fills
    // all nine places, so no blank precedes the colon.
    tab_->boton->click();
    EXPECT_EQ(chat(), QStringList{"Para\t LU9XYZ-12\t HORA\t 10:15> hola"});
    // The first line written after the login is the shortened one.
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "LU9XYZ-12:hola\r\n"});
}

// Without a line to APRS-IS the entry says so and the text stays to be sent again.
TEST_F(Pestana, WhatCouldNotBeSentIsShownAsNotSent) {
    iniciar("");
    tab_->destino->setText(QStringLiteral("LU9XYZ"));
    tab_->mensaje->setText(QStringLiteral("hola"));
    tab_->enviar();
    EXPECT_EQ(tab_->mensaje->text(), "hola");
    // Called as the bridge handler does for a reply that failed; its addressee need not be the one
    // in the form.
    tab_->enviado(QStringLiteral("LU9XYZ-7"), QStringLiteral("QSL"), false);
    EXPECT_EQ(chat(), (QStringList{"Para\t LU9XYZ\t HORA\t 10:15> hola (not sent)",
                                   "Para\t LU9XYZ-7\t HORA\t 10:15> QSL (not sent)"}));
    tab_->conexion(false);
    tab_->conexion(true);
    EXPECT_EQ(chat().mid(2),
              (QStringList{"APRS-IS connection lost; reconnecting", "APRS-IS connected"}));
}

TEST_F(Pestana, ReceivedAndAcknowledgedEntries) {
    iniciar("");
    // The text must appear as typed, tags included, and the entry names the addressee because the
    // message was sent to a suffixed call.
    tab_->recibido(QStringLiteral("EA4GKQ-9"), QStringLiteral("LU1ABC-11"),
                   QStringLiteral("<b>no markup</b>"));
    tab_->ack(QStringLiteral("EA4GKQ-9"));
    tab_->omitidos(0);
    tab_->omitidos(1200);
    EXPECT_EQ(chat(),
              (QStringList{"De\t EA4GKQ-9 \u2192 LU1ABC-11\t HORA\t 10:15> <b>no markup</b>",
                           "De\t EA4GKQ-9\t ===> Recibido!",
                           "(1200 messages not shown: too many arrived at once)"}));
}

// The chat keeps its newest rows; the first row says how many older ones went.
TEST(Chat, KeepsTheNewestRowsAndSaysHowManyWent) {
    ChatModelo m([](qint64 n) { return QStringLiteral("(%1 removed)").arg(n); });
    // Filling the model exactly to its limit removes nothing; the next row does.
    for (int i = 0; i < ChatModelo::CAPACIDAD; ++i) m.agregar(QString::number(i));
    EXPECT_EQ(m.rowCount(), ChatModelo::CAPACIDAD);
    EXPECT_EQ(m.recortadas(), 0);
    m.agregar(QStringLiteral("nueva"));
    // Rows go a block at a time. The first cut leaves these rows, plus the notice and the new row,
    // hence quedan + 2.
    const int quedan = ChatModelo::CAPACIDAD - ChatModelo::BLOQUE;
    ASSERT_EQ(m.rowCount(), quedan + 2);
    EXPECT_EQ(m.data(m.index(0)).toString(),
              QStringLiteral("(%1 removed)").arg(ChatModelo::BLOQUE));
    // Rows 0 to BLOQUE - 1 went, so the oldest one left carries the number BLOQUE.
    EXPECT_EQ(m.data(m.index(1)).toString(), QString::number(ChatModelo::BLOQUE));
    EXPECT_EQ(m.data(m.index(m.rowCount() - 1)).toString(), "nueva");
    // Up to the limit again: the same first row, counting on.
    while (m.rowCount() < ChatModelo::CAPACIDAD) m.agregar(QStringLiteral("x"));
    m.agregar(QStringLiteral("otra"));
    // One less than after the first cut: the notice already counted towards the limit, so the rows
    // left include it and only the new row is added.
    EXPECT_EQ(m.rowCount(), quedan + 1);
    EXPECT_EQ(m.data(m.index(0)).toString(),
              QStringLiteral("(%1 removed)").arg(2 * ChatModelo::BLOQUE));
    EXPECT_EQ(m.filas().last(), "otra");
}

// A whole contest contact: the reply right after the received entry, addressed to the
// sender as received and without a number; the counter moves; the contact is logged.
TEST_F(Pestana, AContestContactEndToEnd) {
    const qint64 id = nuevo_concurso(QStringLiteral("Prueba"), 50);
    nueva_consigna(id, QStringLiteral("CQ TEST"), QStringLiteral("QSL {CALL} NR {NRO}"));
    iniciar("127.13.2.2");
    ASSERT_EQ(contactos(0), "0/50");

    // The first message matches the phrase despite its lower case and leading blank, and reaches
    // us though addressed to LU1ABC-11. The second matches no phrase and gets no reply.
    servidor_->enviar(
        "lu9xyz-7>APRS,TCPIP*::LU1ABC-11: cq test\r\n"
        "EA4GKQ>APRS,TCPIP*::LU1ABC   :hola\r\n");
    ASSERT_TRUE(esperar_chat(3));
    EXPECT_EQ(chat(), (QStringList{"De\t lu9xyz-7 \u2192 LU1ABC-11\t HORA\t 10:15>  cq test",
                                   "Para\t lu9xyz-7\t HORA\t 10:15> QSL LU9XYZ NR 1",
                                   "De\t EA4GKQ \u2192 LU1ABC\t HORA\t 10:15> hola"}));
    // The reply goes to lu9xyz-7 as received, while {CALL} in its text becomes the bare upper-case
    // call, LU9XYZ.
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "lu9xyz-7 :QSL LU9XYZ NR 1\r\n"});

    ASSERT_TRUE(esperar_qso());
    // An empty reason means the logbook took the contact.
    EXPECT_TRUE(qsos_[0].motivo.isEmpty());
    EXPECT_EQ(qsos_[0].registro.callsign, "LU9XYZ");
    EXPECT_EQ(qsos_[0].registro.comment, "Prueba");
    EXPECT_EQ(contactos(0), "1/50");
    const auto libro = todos();
    // One contact only: the plain hola from EA4GKQ must not be logged.
    ASSERT_EQ(libro.size(), 1);
    EXPECT_EQ(libro[0].callsign, "LU9XYZ");
}

// A logbook that refuses the contact: the reply has gone, the contact stays counted in the
// contest, and the chat says what is missing.
TEST_F(Pestana, ALogbookThatRefusesTheContactIsShown) {
    const qint64 id = nuevo_concurso(QStringLiteral("Prueba"));
    nueva_consigna(id, QStringLiteral("CQ"), QStringLiteral("QSL {NRO}"));
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(logbook::crear(otro).ok());
    // The contest stays where it was stored while the logbook moves to a second file. Dropping
    // that file's log table makes the logging fail and leaves the contest's own count working.
    ASSERT_TRUE(logbook::usar_libro(otro).ok());
    sqlite3_cli(otro, QStringLiteral("DROP TABLE log;"));
    iniciar("127.13.2.3");
    servidor_->enviar("LU9XYZ>APRS::LU1ABC   :CQ\r\n");
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "LU9XYZ   :QSL 1\r\n"});
    ASSERT_TRUE(esperar_qso());
    EXPECT_FALSE(qsos_[0].motivo.isEmpty());
    // Three entries: the message received, the reply and the notice of the failure.
    ASSERT_TRUE(esperar_chat(3));
    EXPECT_EQ(chat()[2],
              lang::formato(L.CONCURSO_QSO_FALLIDO, QStringLiteral("LU9XYZ"), qsos_[0].motivo));
    // This contest has no quota, so the column shows the bare count rather than a form like 1/50.
    EXPECT_EQ(contactos(0), "1");
}

}  // namespace
