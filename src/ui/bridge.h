#pragma once
// Carries the core's events to the interface thread.
//
// The core reports through an Emit callback from any thread. `Bridge::emisor()` gives that
// callback; it raises the signal `evento`, which reaches the handler by Qt's automatic
// connection: queued when raised on a worker thread (handled later, in the order that
// thread raised them), a direct call when raised on the interface thread (handled before
// the raising call returns, even from inside another handler).
//
// The handler is any QObject with one `ev_<name>(const ev::<name>&)` per event:
//
//     class MainWindow : public QMainWindow {
//         template <class V> friend void despachar(V&, const Evento&);  // if private
//         void ev_conexion(const ev::conexion&);
//         ...
//     };
//     conectar(bridge, window);
//
// `despachar` picks the handler with std::visit: a handler missing from the class, or an
// event added to Evento but not to DRAVIK_EVENTOS below, does not compile.
//
// A callback may outlive its Bridge (a worker still holds it when the window is gone):
// from then on its events are dropped. A handler that owns event sources destroys its
// Bridge first in its destructor, so that an event raised while its members go (a client
// disconnecting) is dropped instead of reaching a half-destroyed handler.
//
// The Bridge is made, used as a QObject and destroyed on the interface thread and is never
// moved to another thread.
#include <QObject>
#include <memory>
#include <variant>

#include "core/events.h"

Q_DECLARE_METATYPE(Evento)

// Every event of Evento, as X(name); kept complete by the compile checks in despachar.
// clang-format off
#define DRAVIK_EVENTOS(X)                                                                   \
    X(conexion) X(reconectando) X(estado) X(rx_call) X(fin_qso) X(tx_inicio) X(baneado)     \
    X(error) X(audio_no_encontrado) X(aprs_msg) X(aprs_ack) X(aprs_enviado)                 \
    X(aprs_conexion) X(online) X(activos) X(clusters) X(salas) X(directorio_ilegible)       \
    X(servidores) X(estacion) X(usuarios_actualizados) X(dmr_ids) X(version) X(descarga)    \
    X(descarga_lista) X(publicacion) X(qso_concurso) X(respuesta_eqsl) X(respuesta_qrz)
// clang-format on

#define DRAVIK_UNO(nombre) +1  // NOLINT(bugprone-macro-parentheses): a term of a sum
static_assert(std::variant_size_v<Evento> == 0 DRAVIK_EVENTOS(DRAVIK_UNO),
              "every event of Evento must be listed in DRAVIK_EVENTOS");
#undef DRAVIK_UNO

class Bridge : public QObject {
    Q_OBJECT
public:
    explicit Bridge(QObject* parent = nullptr);
    ~Bridge() override;

    // The callback for the core; safe from any thread, also after this Bridge is gone.
    Emit emisor() const;
    // Raises `e` now: the same as calling emisor()(e).
    void enviar(const Evento& e) const;

signals:
    void evento(const Evento& e);

private:
    struct Compartido;
    std::shared_ptr<Compartido> c_;
};

namespace detalle {
template <class... F>
struct Sobrecargas : F... {
    using F::operator()...;
};
template <class... F>
Sobrecargas(F...) -> Sobrecargas<F...>;
}  // namespace detalle

// Calls v.ev_<name>(e) for the event held in `e`.
template <class V>
void despachar(V& v, const Evento& e) {
#define DRAVIK_MANEJADOR(nombre) [&v](const ev::nombre& x) { v.ev_##nombre(x); },
    std::visit(detalle::Sobrecargas{DRAVIK_EVENTOS(DRAVIK_MANEJADOR)}, e);
#undef DRAVIK_MANEJADOR
}

// Delivers the bridge's events to `v`'s handlers on v's thread, until either is destroyed.
template <class V>
QMetaObject::Connection conectar(Bridge& bridge, V& v) {
    static_assert(std::is_base_of_v<QObject, V>, "the handler must be a QObject");
    return QObject::connect(&bridge, &Bridge::evento, &v,
                            [&v](const Evento& e) { despachar(v, e); });
}
