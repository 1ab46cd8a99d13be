#include "core/credenciales.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>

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

class DelSistema final : public Credenciales {
public:
    std::optional<QString> leer(const QString& clave) override {
        auto* lectura = new QKeychain::ReadPasswordJob(SERVICIO);
        std::unique_ptr<QKeychain::Job> job(lectura);
        lectura->setKey(clave);
        if (!ejecutar(job)) return std::nullopt;
        return lectura->textData();
    }

    bool escribir(const QString& clave, const QString& valor) override {
        auto* escritura = new QKeychain::WritePasswordJob(SERVICIO);
        std::unique_ptr<QKeychain::Job> job(escritura);
        escritura->setKey(clave);
        escritura->setTextData(valor);
        return ejecutar(job);
    }

    // Without an application there is no event loop to carry the store's answers.
    bool disponible() const override { return !caido_ && QCoreApplication::instance() != nullptr; }

private:
    // Runs a job to its end or to the time-out. True when it succeeded; an entry that is
    // not there is no failure of the store, any other error takes the store away. A job
    // that does not end is let go: it may still answer one day and then deletes itself.
    bool ejecutar(std::unique_ptr<QKeychain::Job>& job) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (caido_ || app == nullptr || QThread::currentThread() != app->thread()) return false;
        job->setAutoDelete(false);
        job->setInsecureFallback(false);

        bool terminado = false;
        QEventLoop bucle;
        QTimer reloj;
        reloj.setSingleShot(true);
        QObject::connect(&reloj, &QTimer::timeout, &bucle, &QEventLoop::quit);
        QObject::connect(job.get(), &QKeychain::Job::finished, &bucle, [&](QKeychain::Job*) {
            terminado = true;
            bucle.quit();
        });
        reloj.start(ESPERA);
        job->start();
        if (!terminado) bucle.exec(QEventLoop::ExcludeUserInputEvents);

        if (!terminado) {
            caido_ = true;
            job.release()->setAutoDelete(true);
            return false;
        }
        switch (job->error()) {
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
