// The contest responder as the APRS receive thread runs it, against real SQLite files,
// one of them held by another connection's write transaction as a busy logbook is.
#include "core/concursos/respondedor.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/concursos/concursos.h"
#include "core/logbook/logbook.h"
#include "logbook/fixture.h"

using namespace std::chrono_literals;

namespace {

// Another program's write transaction on `archivo`, held until released or destroyed.
class Bloqueo {
public:
    explicit Bloqueo(const QString& archivo) {
        EXPECT_EQ(sqlite3_open(archivo.toUtf8().constData(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Bloqueo() { soltar(); }
    void soltar() {
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

class Responder : public CarpetaDeDatos {
protected:
    void SetUp() override {
        CarpetaDeDatos::SetUp();
        ASSERT_TRUE(concursos::crear().ok());
        concursos::DatosConcurso d;
        d.nombre = QStringLiteral("Aniversario");
        d.activo = true;
        d.banda = QStringLiteral("2m");
        d.modo = QStringLiteral("PKT");
        const auto id = concursos::guardar_concurso(d);
        ASSERT_TRUE(id.ok());
        ASSERT_TRUE(concursos::guardar_consigna({*id, QStringLiteral("CQ TEST"),
                                                 QStringLiteral("QSL {CALL} NR {NRO}"), true})
                        .ok());
    }

    // The reply's text, with what follows it run as the client runs it.
    static std::optional<QString> contestar(concursos::Respondedor& r, const QString& de,
                                            const QString& para, const QString& mensaje) {
        auto c = r.responder(de, para, mensaje);
        if (!c) return std::nullopt;
        if (c->despues) c->despues();
        return c->texto;
    }

    concursos::Respondedor::Servicios servicios() {
        concursos::Respondedor::Servicios s;
        s.my_call = [] { return QStringLiteral("LU1ABC"); };
        s.emitir = [this](Evento e) {
            std::lock_guard lock(m_);
            if (auto* q = std::get_if<ev::qso_concurso>(&e)) qsos_.push_back(*q);
            cv_.notify_all();
        };
        s.pausa_libro = 200ms;
        return s;
    }
    std::optional<ev::qso_concurso> esperar_qso(std::chrono::seconds limite = 30s) {
        std::unique_lock lock(m_);
        if (!cv_.wait_for(lock, limite, [&] { return !qsos_.empty(); })) return std::nullopt;
        auto q = qsos_.front();
        qsos_.erase(qsos_.begin());
        return q;
    }
    QString en_libro(const QString& archivo) const {
        return sqlite3_cli(archivo, "SELECT callsign, band, comment FROM log ORDER BY id;");
    }
    QString en_concurso() const {
        return sqlite3_cli(logbook::DATABASE(),
                           "SELECT callsign, nro FROM concurso_qsos ORDER BY id;");
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<ev::qso_concurso> qsos_;
};

TEST_F(Responder, AnswersRecordsAndLogsTheContact) {
    concursos::Respondedor r(servicios());
    EXPECT_EQ(contestar(r, "lu9xyz-7", "LU1ABC-11", " cq test "), "QSL LU9XYZ NR 1");
    EXPECT_EQ(contestar(r, "LU9XYZ", "LU1ABC", "hola"), std::nullopt);
    const auto q = esperar_qso();
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->motivo.isEmpty());
    EXPECT_TRUE(q->anotado);
    EXPECT_EQ(q->registro.callsign, "LU9XYZ");
    EXPECT_EQ(en_libro(logbook::DATABASE()), "LU9XYZ|2m|Aniversario\n");
}

// A logbook held busy for longer than one attempt waits: the reply goes at once, and the
// contact reaches the logbook once the other program lets go.
TEST_F(Responder, ABusyLogbookIsTriedAgain) {
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(logbook::crear(otro).ok());
    ASSERT_TRUE(logbook::usar_libro(otro).ok());
    concursos::Respondedor r(servicios());
    auto bloqueo = std::make_unique<Bloqueo>(otro);
    EXPECT_EQ(contestar(r, "LU9XYZ", "LU1ABC", "CQ TEST"), "QSL LU9XYZ NR 1");
    std::this_thread::sleep_for(7s);  // past one attempt's 5 s wait for the lock
    bloqueo->soltar();
    const auto q = esperar_qso();
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->motivo.isEmpty()) << q->motivo.toStdString();
    EXPECT_EQ(en_libro(otro), "LU9XYZ|2m|Aniversario\n");
}

// What cannot wait any longer is told, never dropped in silence.
TEST_F(Responder, WhatStaysBusyIsReported) {
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(logbook::crear(otro).ok());
    ASSERT_TRUE(logbook::usar_libro(otro).ok());
    auto s = servicios();
    s.intentos_decision = 1;
    s.espera_libro = 1s;
    concursos::Respondedor r(s);
    {
        // The logbook copy: the contact stays in the contest.
        Bloqueo bloqueo(otro);
        EXPECT_EQ(contestar(r, "LU9XYZ", "LU1ABC", "CQ TEST"), "QSL LU9XYZ NR 1");
        const auto q = esperar_qso();
        ASSERT_TRUE(q);
        EXPECT_FALSE(q->motivo.isEmpty());
        EXPECT_TRUE(q->anotado);
        EXPECT_EQ(q->registro.callsign, "LU9XYZ");
    }
    EXPECT_EQ(en_libro(otro), "");
    EXPECT_EQ(en_concurso(), "LU9XYZ|1\n");
    {
        // The decision: no reply, nothing recorded, and the caller named.
        Bloqueo bloqueo(logbook::DATABASE());
        EXPECT_EQ(contestar(r, "W1ABC-9", "LU1ABC", "CQ TEST"), std::nullopt);
        const auto q = esperar_qso();
        ASSERT_TRUE(q);
        EXPECT_FALSE(q->motivo.isEmpty());
        EXPECT_FALSE(q->anotado);
        EXPECT_EQ(q->registro.callsign, "W1ABC");
    }
    EXPECT_EQ(en_concurso(), "LU9XYZ|1\n");
}

}  // namespace
