#pragma once
// Carries the answer of a job run on a worker back to the interface thread, for as long as
// the widget that asked lives: an answer that comes after it has gone is dropped.
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class Buzon : public QObject {
public:
    // Lives as a child of `dueno`, on its thread.
    explicit Buzon(QObject* dueno);
    ~Buzon() override;

    // Runs `trabajo` on a worker, then `respuesta` with its result on this object's thread.
    // False when the job could not start (the process is closing).
    template <class T>
    bool pedir(std::function<T()> trabajo, std::function<void(T)> respuesta) {
        return lanzar([trabajo = std::move(trabajo),
                       respuesta = std::move(respuesta)](const Entregar& entregar) mutable {
            entregar([respuesta = std::move(respuesta), r = trabajo()]() mutable {
                respuesta(std::move(r));
            });
        });
    }
    bool pedir(std::function<void()> trabajo, std::function<void()> respuesta);

private:
    using Entregar = std::function<void(std::function<void()>)>;
    bool lanzar(std::function<void(const Entregar&)> job);

    // Who receives; cleared under its lock when this object goes.
    struct Destino {
        std::mutex mutex;
        Buzon* buzon = nullptr;
    };
    std::shared_ptr<Destino> destino_;
};
