// The APRS tab's chat and form and the contest responder, through the real APRS-IS client
// against the loopback line server.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/aprs/client.h"
#include "support/aprs/servidor_aprs.h"
#include "ui/tabs/aprs.h"
#include "ui/trabajos.h"
#include "ui_aprs/fixture.h"

namespace {

using namespace std::chrono_literals;

// Start of each expected line, up to the "::" before the addressee. The tests append the addressee
// padded with spaces to nine characters: "LU9XYZ" takes three spaces, "LU9XYZ-7" takes one.
const std::string RUTA = "LU1ABC>APZQVX,TCPIP*,qAC,QX9ZUL-AR::";

// Joins a real AprsTab to a real APRSClient and records the events the tab emits. Whatever the tab
// reads while it is built, such as the contests and lanzar_, has to be set before iniciar().
class Pestana : public ConConcursos {
protected:
    // A client connected to its own server at `direccion`, or never connected when empty.
    void iniciar(const std::string& direccion) {
        if (!direccion.empty()) {
            servidor_ = std::make_unique<ServidorAprs>(direccion);
            cfg_->set(&Ajustes::aprs_host, QString::fromStdString(direccion));
            cfg_->set(&Ajustes::aprs_port, QString::number(servidor_->puerto()));
        }
        // cfg_ keeps ownership: the empty deleter stops this pointer from deleting the same Config
        // a second time. The client must therefore go before cfg_ does.
        cfg_compartida_ = std::shared_ptr<Config>(cfg_.get(), [](Config*) {});
        cliente_ = std::make_unique<APRSClient>(cfg_compartida_, [](Evento) {});
        // With no server conectar() is never called, so a send fails and the tab has to show that.
        // With one, waiting for the login and the filter fixes where the test's own lines begin:
        // at index 2.
        if (servidor_) {
            cliente_->conectar();
            ASSERT_TRUE(servidor_->esperar_lineas(2));
        }
        AprsTab::Servicios s;
        // The third argument asks for a confirmation; with it the client ends the line with a
        // number such as {00001. The returned bool tells the tab whether to mark the entry as not
        // sent.
        s.enviar = [this](const QString& a, const QString& m, bool c) {
            return cliente_->enviar(a, m, c);
        };
        s.my_call = [this] { return cfg_->get(&Ajustes::my_call); };
        // Chosen once, here, so a lanzar_ set after iniciar() has no effect.
        s.lanzar = lanzar_ ? lanzar_
                           : [](std::function<void()> f) { return trabajos().lanzar(std::move(f)); };
        // A logbook job may call this from its own thread while the test waits, hence the lock and
        // the wake-up for esperar_qso().
        s.emitir = [this](Evento e) {
            std::lock_guard lock(m_);
            eventos_.push_back(std::move(e));
            cv_.notify_all();
        };
        // A fixed clock, so every chat entry can be compared with the literal "10:15"; the 42
        // seconds are not shown.
        s.ahora = [] { return QDateTime(QDate(2025, 6, 1), QTime(10, 15, 42)); };
        s.concursos = servicios_panel();
        tab_ = std::make_unique<AprsTab>(L, std::move(s));
    }
    void TearDown() override {
        // Jobs still writing the logbook must end before its folder goes.
        for (int i = 0; i < 2000 && trabajos().activos() > 0; ++i) std::this_thread::sleep_for(5ms);
        // The tab goes first because its services call through cliente_. The wait above gives the
        // jobs up to 10 s (2000 x 5 ms).
        tab_.reset();
        cliente_.reset();
    }

    QStringList chat() const {
        return tab_->chat->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
    // Lines the server received after the login and filter, once `n` came.
    std::vector<std::string> escritas(std::size_t n) {
        // Needs iniciar() with an address, since servidor_ is null otherwise. Everything after the
        // first two lines is returned, not just `n` of them, so an unexpected extra line that has
        // already come makes the comparison fail.
        EXPECT_TRUE(servidor_->esperar_lineas(2 + n));
        auto l = servidor_->lineas();
        return {l.begin() + 2, l.end()};
    }
    // Returns the first event without removing it, or nothing after 20 s. The predicate also
    // covers an event that came before the wait began; a first event of another kind makes
    // std::get throw.
    std::optional<ev::qso_concurso> esperar_qso() {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, 20s, [&] { return !eventos_.empty(); });
        if (eventos_.empty()) return std::nullopt;
        return std::get<ev::qso_concurso>(eventos_.front());
    }
    // Waits up to 20 s (4000 x 5 ms) and returns false if a job is still running then.
    bool sin_trabajos() {
        for (int i = 0; i < 4000; ++i) {
            if (trabajos().activos() == 0) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::unique_ptr<ServidorAprs> servidor_;
    std::shared_ptr<Config> cfg_compartida_;
    std::unique_ptr<APRSClient> cliente_;
    std::unique_ptr<AprsTab> tab_;
    std::function<bool(std::function<void()>)> lanzar_;  // the real jobs when empty
    // Guards eventos_, which the tab's jobs and the test both touch.
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Evento> eventos_;
};

TEST_F(Pestana, TheFormSendsAndKeepsTheAddressee) {
    iniciar("127.0.4.31");
    EXPECT_TRUE(tab_->sin_confirma->isChecked());
    // Typed key by key, so that the field's own change to upper case takes part.
    QTest::keyClicks(tab_->destino, QStringLiteral("lu9xyz-7"));
    EXPECT_EQ(tab_->destino->text(), "LU9XYZ-7");
    // The two trailing spaces have to survive both in the chat and on the wire.
    QTest::keyClicks(tab_->mensaje, QStringLiteral("hola  "));
    QTest::keyClick(tab_->mensaje, Qt::Key_Return);
    EXPECT_EQ(tab_->mensaje->text(), "");
    EXPECT_EQ(tab_->destino->text(), "LU9XYZ-7");

    tab_->confirma->click();
    QTest::keyClicks(tab_->mensaje, QStringLiteral("¿me copias?"));
    tab_->boton->click();
    EXPECT_EQ(chat(), (QStringList{"Para\t LU9XYZ-7\t HORA\t 10:15> hola  ",
                                   "Para\t LU9XYZ-7\t HORA\t 10:15> ¿me copias?"}));
    // Only the message with confirmation takes a number: it is the second one sent and still gets
    // 00001.
    EXPECT_EQ(escritas(2), (std::vector<std::string>{RUTA + "LU9XYZ-7 :hola  \r\n",
                                                     RUTA + "LU9XYZ-7 :¿me copias?{00001\r\n"}));
}

TEST_F(Pestana, EmptyFieldsSendNothing) {
    iniciar("127.0.4.32");
    struct Caso {
        const char* destino;
        const char* mensaje;
    };
    // An addressee of spaces alone counts as empty. Each case tries both Return and the button,
    // and the fields must keep their text.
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
    tab_->responder(QStringLiteral("LU9XYZ"), QStringLiteral("marca"));
    // Had one of the six attempts above reached the server, its line would stand before "marca"
    // here.
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "LU9XYZ   :marca\r\n"});
}

// Without a line to APRS-IS the entry says so and the text stays to be sent again.
TEST_F(Pestana, WhatCouldNotBeSentIsShownAsNotSent) {
    // The client exists but is never connected, so enviar() and responder() both fail to send.
    iniciar("");
    tab_->destino->setText(QStringLiteral("LU9XYZ"));
    tab_->mensaje->setText(QStringLiteral("hola"));
    tab_->enviar();
    EXPECT_EQ(tab_->mensaje->text(), "hola");
    tab_->responder(QStringLiteral("LU9XYZ-7"), QStringLiteral("QSL"));
    EXPECT_EQ(chat(), (QStringList{"Para\t LU9XYZ\t HORA\t 10:15> hola (not sent)",
                                   "Para\t LU9XYZ-7\t HORA\t 10:15> QSL (not sent)"}));
    tab_->conexion(false);
    tab_->conexion(true);
    EXPECT_EQ(chat().mid(2), (QStringList{"APRS-IS connection lost; reconnecting",
                                          "APRS-IS connected"}));
}

TEST_F(Pestana, ReceivedAndAcknowledgedEntries) {
    iniciar("");
    // The tags must appear as typed: the chat shows received text literally and does not render
    // it.
    tab_->recibido(QStringLiteral("EA4GKQ-9"), QStringLiteral("LU1ABC-11"),
                   QStringLiteral("<b>no markup</b>"));
    tab_->ack(QStringLiteral("EA4GKQ-9"));
    EXPECT_EQ(chat(), (QStringList{"De\t EA4GKQ-9 \u2192 LU1ABC-11\t HORA\t 10:15> <b>no markup</b>",
                                   "De\t EA4GKQ-9\t ===> Recibido!"}));
}

// A whole contest contact: the reply right after the received entry, addressed to the
// sender as received and without a number; the counter moves; the contact is logged.
TEST_F(Pestana, AContestContactEndToEnd) {
    // The second argument is the goal, shown after the slash as in "0/50". Contests made without
    // it show the bare count.
    const qint64 id = nuevo_concurso(QStringLiteral("Prueba"), 50);
    // A heard text and its answer: {CALL} becomes the sender's call without its suffix, in
    // capitals, and {NRO} the contact's number, giving "QSL LU9XYZ NR 1".
    nueva_consigna(id, QStringLiteral("CQ TEST"), QStringLiteral("QSL {CALL} NR {NRO}"));
    iniciar("127.0.4.33");
    ASSERT_EQ(tab_->concursos->tabla->topLevelItem(0)->text(4), "0/50");

    // Small letters and outer spaces on purpose: the text must still match "CQ TEST", and the
    // reply must go to the call exactly as it was received.
    const QString de = QStringLiteral("lu9xyz-7"), texto = QStringLiteral(" cq test ");
    tab_->recibido(de, QStringLiteral("LU1ABC-11"), texto);
    tab_->responder_concurso(de, QStringLiteral("LU1ABC-11"), texto);
    // "hola" matches no contest text, so it gets neither a reply nor a count.
    tab_->recibido(QStringLiteral("EA4GKQ"), QStringLiteral("LU1ABC"), QStringLiteral("hola"));
    tab_->responder_concurso(QStringLiteral("EA4GKQ"), QStringLiteral("LU1ABC"),
                             QStringLiteral("hola"));
    EXPECT_EQ(chat(), (QStringList{"De\t lu9xyz-7 \u2192 LU1ABC-11\t HORA\t 10:15>  cq test ",
                                   "Para\t lu9xyz-7\t HORA\t 10:15> QSL LU9XYZ NR 1",
                                   "De\t EA4GKQ \u2192 LU1ABC\t HORA\t 10:15> hola"}));
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "lu9xyz-7 :QSL LU9XYZ NR 1\r\n"});
    EXPECT_EQ(tab_->concursos->tabla->topLevelItem(0)->text(4), "1/50");

    // A job writes the contact, so the test waits for the event before it reads the logbook.
    const auto qso = esperar_qso();
    ASSERT_TRUE(qso);
    EXPECT_EQ(qso->registro.callsign, "LU9XYZ");
    EXPECT_EQ(qso->registro.comment, "Prueba");
    const auto libro = todos();
    ASSERT_EQ(libro.size(), 1);
    EXPECT_EQ(libro[0].callsign, "LU9XYZ");
}

TEST_F(Pestana, NoContestEventWhenTheLogbookRefusesTheContact) {
    const qint64 id = nuevo_concurso(QStringLiteral("Prueba"));
    nueva_consigna(id, QStringLiteral("CQ"), QStringLiteral("QSL {NRO}"));
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(logbook::crear(otro).ok());
    ASSERT_TRUE(logbook::usar_libro(otro).ok());
    // The table is dropped only after usar_libro() has accepted the file, so the failure comes
    // when the contact is written and not when the book is opened.
    sqlite3_cli(otro, QStringLiteral("DROP TABLE log;"));
    iniciar("127.0.4.34");
    testing::internal::CaptureStderr();
    tab_->responder_concurso(QStringLiteral("LU9XYZ"), QStringLiteral("LU1ABC"),
                             QStringLiteral("CQ"));
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "LU9XYZ   :QSL 1\r\n"});
    // The job must have ended before the captured errors are read and before an empty eventos_
    // proves anything.
    ASSERT_TRUE(sin_trabajos());
    const std::string errores = testing::internal::GetCapturedStderr();
    EXPECT_NE(errores.find("Contest contact not logged"), std::string::npos) << errores;
    std::lock_guard lock(m_);
    EXPECT_TRUE(eventos_.empty());
    // The contact stays counted in the contest.
    EXPECT_EQ(tab_->concursos->tabla->topLevelItem(0)->text(4), "1");
}

TEST_F(Pestana, AContactWhoseJobCannotStartIsReportedNotLost) {
    const qint64 id = nuevo_concurso(QStringLiteral("Prueba"));
    nueva_consigna(id, QStringLiteral("CQ"), QStringLiteral("QSL {NRO}"));
    // Returns false without running the job, so the error is reported within responder_concurso()
    // and can be read straight after it, with no wait.
    lanzar_ = [](std::function<void()>) { return false; };  // as while the program stops
    iniciar("127.0.4.35");
    testing::internal::CaptureStderr();
    tab_->responder_concurso(QStringLiteral("LU9XYZ"), QStringLiteral("LU1ABC"),
                             QStringLiteral("CQ"));
    const std::string errores = testing::internal::GetCapturedStderr();
    EXPECT_EQ(escritas(1), std::vector<std::string>{RUTA + "LU9XYZ   :QSL 1\r\n"});
    EXPECT_NE(errores.find("Contest contact not logged"), std::string::npos) << errores;
    EXPECT_EQ(tab_->concursos->tabla->topLevelItem(0)->text(4), "1");
    // The reply has gone out and the contest has counted the contact, but nothing was written to
    // the logbook.
    EXPECT_TRUE(todos().empty());
}

}  // namespace
