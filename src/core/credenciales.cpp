#include "core/credenciales.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <sys/stat.h>
#endif

namespace {

// Every entry of the program is filed under this service.
const QString SERVICIO = QStringLiteral("Vazadev Dravik");
// A store that does not answer within this time is taken as missing for the rest of the
// run: its job queue is stuck behind the job that hangs.
constexpr std::chrono::milliseconds ESPERA = std::chrono::seconds(8);

class EnMemoria final : public Credenciales {
public:
    std::optional<QString> leer(const QString& clave) override {
        std::lock_guard lock(mutex_);
        const auto it = valores_.constFind(clave);
        if (it == valores_.cend()) return std::nullopt;
        return *it;
    }
    bool escribir(const QString& clave, const QString& valor) override {
        std::lock_guard lock(mutex_);
        valores_.insert(clave, valor);
        return true;
    }
    bool disponible() const override { return true; }

private:
    std::mutex mutex_;
    QMap<QString, QString> valores_;
};

// Where no session bus runs: an address no D-Bus client can use, so none starts one.
constexpr const char* BUS_APAGADO = "disabled:";

// The one thread the store's jobs run on, for the whole process: QtKeychain queues every
// job behind the previous one on the thread that ran its first job, so that thread must
// live as long as the application does. It ends as the application goes.
struct HiloAlmacen {
    std::mutex turno;  // one job at a time
    std::mutex mutex;  // guards hilo and contexto_
    QThread* hilo = nullptr;
    QObject* contexto_ = nullptr;  // lives on hilo

    // The object whose thread runs the jobs; nothing when no thread can be had.
    QObject* contexto() {
        std::lock_guard lock(mutex);
        if (contexto_ != nullptr) return contexto_;
        if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown())
            return nullptr;
        hilo = new QThread;
        hilo->setObjectName(QStringLiteral("almacen"));
        contexto_ = new QObject;
        contexto_->moveToThread(hilo);
        QObject::connect(hilo, &QThread::finished, contexto_, &QObject::deleteLater);
        hilo->start();
        qAddPostRoutine(&HiloAlmacen::terminar);
        return contexto_;
    }

    static void terminar();
};

HiloAlmacen& hilo_almacen() {
    static HiloAlmacen h;
    return h;
}

void HiloAlmacen::terminar() {
    HiloAlmacen& h = hilo_almacen();
    std::lock_guard lock(h.mutex);
    if (h.hilo == nullptr) return;
    // The jobs answer through the thread's own loop: it ends even with one unanswered. A
    // thread that still does not end is let go rather than destroyed while it runs.
    h.hilo->quit();
    if (h.hilo->wait(QDeadlineTimer(2000))) delete h.hilo;
    h.hilo = nullptr;
    h.contexto_ = nullptr;
}

class DelSistema final : public Credenciales {
public:
    std::optional<QString> leer(const QString& clave) override {
        QString valor;
        const bool ok = ejecutar(
            [clave] {
                auto* job = new QKeychain::ReadPasswordJob(SERVICIO);
                job->setKey(clave);
                return job;
            },
            [&valor](QKeychain::Job* job) {
                valor = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
            });
        if (!ok) return std::nullopt;
        return valor;
    }

    bool escribir(const QString& clave, const QString& valor) override {
        return ejecutar(
            [clave, valor] {
                auto* job = new QKeychain::WritePasswordJob(SERVICIO);
                job->setKey(clave);
                job->setTextData(valor);
                return job;
            },
            [](QKeychain::Job*) {});
    }

    // Without an application there is no loop to carry the store's answers.
    bool disponible() const override {
        return !caido_ && QCoreApplication::instance() != nullptr && hay_bus_de_sesion();
    }

private:
    // What a job left for the caller; shared, since a job that answers late outlives the
    // call that gave up on it.
    struct Resultado {
        std::mutex mutex;
        std::condition_variable listo;
        bool terminado = false;
        QKeychain::Error error = QKeychain::NoError;
        std::function<void(QKeychain::Job*)> leer;
    };

    // Runs a job on the store's thread to its end or to the time-out. True when it
    // succeeded; an entry that is not there is no failure of the store, any other error,
    // or no answer, takes the store away.
    bool ejecutar(std::function<QKeychain::Job*()> crear,
                  std::function<void(QKeychain::Job*)> leer) {
        HiloAlmacen& h = hilo_almacen();
        std::lock_guard turno(h.turno);
        if (!disponible()) return false;
        QObject* contexto = h.contexto();
        if (contexto == nullptr) return false;
        auto r = std::make_shared<Resultado>();
        r->leer = std::move(leer);
        QMetaObject::invokeMethod(contexto, [r, crear = std::move(crear)] {
            QKeychain::Job* job = crear();
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, [r](QKeychain::Job* j) {
                std::lock_guard lock(r->mutex);
                r->error = j->error();
                if (r->error == QKeychain::NoError && r->leer) r->leer(j);
                r->terminado = true;
                r->listo.notify_all();
            });
            job->start();
        });
        std::unique_lock lock(r->mutex);
        if (!r->listo.wait_for(lock, ESPERA, [&] { return r->terminado; })) {
            // Its queue is stuck behind the job that hangs.
            r->leer = nullptr;
            caido_ = true;
            return false;
        }
        switch (r->error) {
            case QKeychain::NoError:
                return true;
            case QKeychain::EntryNotFound:
                return false;
            default:
                caido_ = true;
                return false;
        }
    }

    std::atomic<bool> caido_ = false;
};

}  // namespace

std::unique_ptr<Credenciales> credenciales_del_sistema() {
    return std::make_unique<DelSistema>();
}

std::unique_ptr<Credenciales> credenciales_en_memoria() {
    return std::make_unique<EnMemoria>();
}

bool hay_bus_de_sesion() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray direccion = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!direccion.isEmpty()) return direccion != BUS_APAGADO;
    // Where the desktop's login manager puts it when it sets no variable.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    struct stat st {};
    return ::stat((runtime + "/bus").constData(), &st) == 0 && S_ISSOCK(st.st_mode);
#else
    return true;
#endif
}

void sin_bus_automatico() {
    if (!hay_bus_de_sesion()) qputenv("DBUS_SESSION_BUS_ADDRESS", BUS_APAGADO);
}
