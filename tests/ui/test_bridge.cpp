/*
 * Checks how events travel from worker threads to handlers on the interface thread, and how
 * background jobs turn results into events. A fixture connects a recording object to a Bridge, and
 * the tests send through the function that emisor() returns, either directly or by way of
 * en_thread. They cover order, nesting, a bridge destroyed while senders are still running, and
 * jobs that fail. The last two tests use a job pool of their own to check stopping and waiting.
 */
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "aplicacion.h"
#include "core/hilos/trabajos.h"
#include "ui/bridge.h"

namespace {

// A handler for every event that notes what arrived, on which thread, and in which order
// relative to other handlers running.
class Registro : public QObject {
public:
// Expanded once for each event in DRAVIK_EVENTOS, giving one ev_ handler per event type; all of
// them wrap the event in the Evento variant and pass it to anotar.
#define DRAVIK_ANOTAR(nombre)               \
    void ev_##nombre(const ev::nombre& e) { \
        anotar(Evento(e));                  \
    }
    DRAVIK_EVENTOS(DRAVIK_ANOTAR)
#undef DRAVIK_ANOTAR

    std::vector<Evento> recibidos;
    // Holds "<n" when the handler of variant index n starts and ">n" when it ends, so a nested
    // event shows up as a pair inside another pair.
    std::vector<QString> traza;
    bool fuera_del_hilo = false;
    // Optional hook run between the two marks, which lets a test send another event from inside a
    // handler.
    std::function<void(const Evento&)> al_recibir;

private:
    void anotar(Evento e) {
        // The flag is set and not cleared again, so one event handled on a wrong thread is enough
        // to show at the end.
        if (QThread::currentThread() != aplicacion().thread()) fuera_del_hilo = true;
        traza.push_back(QStringLiteral("<%1").arg(e.index()));
        recibidos.push_back(e);
        if (al_recibir) al_recibir(e);
        traza.push_back(QStringLiteral(">%1").arg(e.index()));
    }
};

// Runs the event loop while it waits, which is what lets queued events reach the handlers; gives
// false after 30 seconds.
bool esperar(const std::function<bool()>& hecho) {
    return QTest::qWaitFor(hecho, 30000);
}

class BridgeTest : public ConAplicacion {
protected:
    // Members are initialised before this body runs, so both ends exist when they are connected.
    BridgeTest() { conectar(*bridge, registro); }
    Registro registro;
    // Declared after registro, so it is destroyed first and the recorder outlives it. The pointer
    // lets a test destroy the bridge halfway.
    std::unique_ptr<Bridge> bridge = std::make_unique<Bridge>();
};

TEST_F(BridgeTest, EventsFromAWorkerArriveQueuedOnTheInterfaceThreadInOrder) {
    constexpr int N = 500;
    const Emit enviar = bridge->emisor();
    // The join ends the worker before the event loop runs again, so the 500 events have been sent
    // by the time the recorder is looked at.
    std::thread([&] {
        for (int i = 0; i < N; ++i) enviar(ev::descarga{i});
    }).join();
    // Nothing runs on the worker: all of it waits for the event loop.
    EXPECT_TRUE(registro.recibidos.empty());

    ASSERT_TRUE(esperar([&] { return registro.recibidos.size() == N; }));
    EXPECT_FALSE(registro.fuera_del_hilo);
    for (int i = 0; i < N; ++i) {
        // Each event carries its position in the sending order, so a lost, repeated or swapped one
        // breaks the match.
        ASSERT_EQ(std::get<ev::descarga>(registro.recibidos[i]).porcentaje, i);
    }
}

TEST_F(BridgeTest, EventsOnTheInterfaceThreadAreHandledBeforeTheCallReturnsEvenNested) {
    const Emit enviar = bridge->emisor();
    registro.al_recibir = [&](const Evento& e) {
        if (std::holds_alternative<ev::conexion>(e)) enviar(ev::reconectando{});
    };
    enviar(ev::conexion{true});

    ASSERT_EQ(registro.recibidos.size(), 2u);
    EXPECT_TRUE(std::get<ev::conexion>(registro.recibidos[0]).conectado);
    EXPECT_TRUE(std::holds_alternative<ev::reconectando>(registro.recibidos[1]));
    // reconectando was handled inside the conexion handler.
    const int c = Evento(ev::conexion{}).index();
    // With c and r as the two variant indices, the trace has to be <c <r >r >c. Queuing the inner
    // event would give <c >c <r >r.
    const int r = Evento(ev::reconectando{}).index();
    const std::vector<QString> esperada = {
        QStringLiteral("<%1").arg(c), QStringLiteral("<%1").arg(r), QStringLiteral(">%1").arg(r),
        QStringLiteral(">%1").arg(c)};
    EXPECT_EQ(registro.traza, esperada);

    bridge->enviar(ev::error{QStringLiteral("x")});
    EXPECT_EQ(registro.recibidos.size(), 3u);
}

TEST_F(BridgeTest, EventsAfterTheBridgeIsGoneAreDroppedWhileWorkersKeepSending) {
    const Emit enviar = bridge->emisor();
    std::atomic<bool> parar{false};
    std::atomic<long> enviados{0};
    std::vector<std::thread> trabajadores;
    for (int t = 0; t < 2; ++t) {
        // Each worker has its own copy of the sending function, which it goes on calling after the
        // bridge is destroyed.
        trabajadores.emplace_back([&, enviar] {
            while (!parar.load()) {
                enviar(ev::rx_call{QStringLiteral("EA1ABC")});
                enviados.fetch_add(1);
            }
        });
    }
    // Waits for 50 deliveries so that the bridge is destroyed while events are really flowing.
    ASSERT_TRUE(esperar([&] { return registro.recibidos.size() >= 50; }));

    bridge.reset();
    // Whatever was still queued is dealt with before the count is taken, so from here on the count
    // must stand still.
    QCoreApplication::processEvents();
    const std::size_t antes = registro.recibidos.size();
    const long enviados_antes = enviados.load();
    // The workers have to get 2000 more calls through, which shows that sending to a destroyed
    // bridge neither blocks nor stops them.
    ASSERT_TRUE(esperar([&] { return enviados.load() > enviados_antes + 2000; }));
    parar = true;
    for (auto& t : trabajadores) t.join();
    enviar(ev::reconectando{});
    QCoreApplication::processEvents();

    EXPECT_EQ(registro.recibidos.size(), antes);
}

TEST_F(BridgeTest, AJobRaisesItsResultEvenWhenItIsNothingOrEmpty) {
    const auto hilo_gui = std::this_thread::get_id();
    std::atomic<bool> en_otro_hilo{true};
    auto nada = [&] {
        if (std::this_thread::get_id() == hilo_gui) en_otro_hilo = false;
        return std::optional<std::vector<Whois>>{};
    };
    ASSERT_TRUE(en_thread<ev::online>(nada, bridge->emisor()));
    ASSERT_TRUE(esperar([&] { return registro.recibidos.size() == 1; }));
    // The job returned an empty optional, and the event still arrives, carrying it as it is.
    EXPECT_FALSE(std::get<ev::online>(registro.recibidos[0]).lista.has_value());
    EXPECT_TRUE(en_otro_hilo);

    ASSERT_TRUE(en_thread<ev::salas>([] { return std::vector<Sala>{}; }, bridge->emisor()));
    ASSERT_TRUE(esperar([&] { return registro.recibidos.size() == 2; }));
    EXPECT_TRUE(std::get<ev::salas>(registro.recibidos[1]).lista.empty());

    // A job that makes the whole event.
    const QString call = QStringLiteral("EA1ABC");
    // No event type is given here, since the job returns the event itself; in the two calls above,
    // the type named wraps the job's result.
    ASSERT_TRUE(en_thread(
        [call] {
            return ev::estacion{call, {}, {}, std::nullopt};
        },
        bridge->emisor()));
    ASSERT_TRUE(esperar([&] { return registro.recibidos.size() == 3; }));
    EXPECT_EQ(std::get<ev::estacion>(registro.recibidos[2]).callsign, call);
}

TEST_F(BridgeTest, AFailingJobRaisesNothingAndSaysWhyOnTheErrorOutput) {
    // trabajos() is shared with the other tests, so their jobs have to be gone before a count of 0
    // can stand for this one.
    ASSERT_TRUE(esperar([] { return trabajos().activos() == 0; }));
    testing::internal::CaptureStderr();
    // The return type is written out because the body just throws, and a type of void would be
    // deduced.
    en_thread<ev::descarga_lista>([]() -> bool { throw std::runtime_error("disco lleno"); },
                                  bridge->emisor());
    // Kept in a variable and asserted after the capture has ended, so a failure does not leave the
    // error output captured.
    const bool terminado = esperar([] { return trabajos().activos() == 0; });
    const std::string salida = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(terminado);
    QCoreApplication::processEvents();
    EXPECT_TRUE(registro.recibidos.empty());
    EXPECT_NE(salida.find("disco lleno"), std::string::npos);
}

TEST_F(BridgeTest, AJobOutlivingItsBridgeEndsQuietly) {
    auto suelta = std::make_shared<Parada>();
    ASSERT_TRUE(en_thread<ev::descarga_lista>(
        [suelta] { return suelta->wait(std::chrono::seconds(30)); }, bridge->emisor()));
    // The job is still waiting on suelta here, so its result is sent after the bridge is gone.
    bridge.reset();
    suelta->set();
    ASSERT_TRUE(esperar([] { return trabajos().activos() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(registro.recibidos.empty());
}

TEST(Trabajos, TheStopRefusesNewJobsAndTheWaitIsBounded) {
    auto t = Trabajos::crear();
    auto suelta = std::make_shared<Parada>();
    auto atento_termino = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(t->lanzar([suelta] { suelta->wait(std::chrono::seconds(60)); }));
    // A job that watches the stop ends as soon as it is set.
    ASSERT_TRUE(t->lanzar([t, atento_termino] {
        // Counts as attentive if the wait ends because the stop was set, not because the 60
        // seconds ran out.
        if (t->parada().wait(std::chrono::seconds(60))) *atento_termino = true;
    }));
    EXPECT_EQ(t->activos(), 2);

    // The first job does not watch the stop and is still held by suelta, so the 200 ms run out and
    // the result is false. The stop stays set, which is why the next job is refused.
    EXPECT_FALSE(t->terminar(std::chrono::milliseconds(200)));
    auto corrio = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(t->lanzar([corrio] { *corrio = true; }));

    suelta->set();
    // Waiting again is allowed after a wait that ran out; with suelta set, the first job can end
    // too.
    EXPECT_TRUE(t->terminar(std::chrono::seconds(30)));
    EXPECT_TRUE(*atento_termino);
    EXPECT_EQ(t->activos(), 0);
    EXPECT_FALSE(*corrio);
}

// What a job's thread leaves for its own end (libraries free their per-thread state there)
// is done by the time the wait says no job is left: the process may tear those libraries
// down next.
TEST(Trabajos, AJobsThreadHasEndedWholeWhenTheWaitReturns) {
    static std::atomic<int> terminados{0};
    struct AlSalir {
        ~AlSalir() {
            // The delay makes the difference visible: a wait that returned when the job's function
            // did would find fewer than 3 ended.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ++terminados;
        }
    };
    auto t = Trabajos::crear();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t->lanzar([] {
            // Built when the job passes this line and destroyed as its thread exits, after the
            // job's function has returned.
            thread_local AlSalir al_salir;
            (void)&al_salir;
        }));
    }
    ASSERT_TRUE(t->terminar(std::chrono::seconds(30)));
    EXPECT_EQ(terminados.load(), 3);
}

}  // namespace
