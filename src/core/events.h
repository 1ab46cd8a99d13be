#pragma once
// Every event the core raises, one struct each, and the callback that carries them.
// The window dispatches with std::visit, so an event without a handler does not compile.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/registros.h"

namespace ev {

// Channel states carried by `estado`.
inline constexpr int IDLE = 0;
inline constexpr int RX = 1;
inline constexpr int TX = 2;

struct conexion {
    bool conectado;
};
struct reconectando {};
struct estado {
    int estado;
    QString callsign;
    QString room;
};
struct rx_call {
    QString callsign;
};
struct fin_qso {
    QString callsign;
    QString room;
    double inicio;
};  // inicio: epoch seconds
struct tx_inicio {};
struct baneado {
    int razon;
};
// A sound device that failed, told apart so the window can say it in the operator's
// language: which device (its saved string, "" for the default one), whether it failed
// to open or while in use, and the sound system's own words.
struct FalloAudio {
    enum class Cuando { al_abrir, en_uso };
    bool entrada = false;
    QString dispositivo;
    Cuando cuando = Cuando::al_abrir;
    QString causa;
};
struct error {
    QString mensaje;
    std::optional<FalloAudio> audio = {};
};
struct audio_no_encontrado {
    QString dispositivo;
};
// `omitidos`: messages left out of the chat just before this one, because too many were
// still waiting to be shown. `en_cola` is held while the event waits; the client counts
// the holders to bound what waits.
struct aprs_msg {
    QString origen;
    QString destino;
    QString mensaje;
    int omitidos = 0;
    std::shared_ptr<const void> en_cola = {};
};
struct aprs_ack {
    QString origen;
};
// A line the station sent: a contest reply (raised right after the aprs_msg that caused
// it) or a message from the form whose outcome came after the form stopped waiting.
struct aprs_enviado {
    QString destino;
    QString texto;
    bool ok;
    std::shared_ptr<const void> en_cola = {};
};
// The APRS-IS line went down (the client keeps trying) or came up again.
struct aprs_conexion {
    bool conectado;
};
struct online {
    std::optional<std::vector<Whois>> lista;
};
struct activos {
    std::vector<Activo> lista;
};
struct clusters {
    std::vector<Spot> lista;
};
struct salas {
    std::vector<Sala> lista;
};
// A directory document came back too large or not of its shape.
struct directorio_ilegible {
    DocumentoDirectorio documento;
};
struct servidores {
    std::vector<Master> lista;
};
struct estacion {
    QString callsign;
    QString foto;
    QString bandera;
    std::optional<RegistroDmr> datos;
};
// motivo: why it failed, as the transfer or the disk said it
struct usuarios_actualizados {
    bool ok;
    QString motivo;
    FalloDescarga fallo = FalloDescarga::ninguno;
};
struct dmr_ids {
    QStringList ids;
};
struct version {
    std::optional<Manifiesto> manifiesto;
};
struct descarga {
    int porcentaje;
};
struct descarga_lista {
    bool ok;
    FalloDescarga fallo = FalloDescarga::ninguno;
};
struct publicacion {
    std::optional<int> status;
};
// `motivo` empty: the contact is in the logbook. Otherwise why it is not; with `anotado`
// false the call was not answered and nothing was recorded in the contest either.
struct qso_concurso {
    Contacto registro;
    QString motivo = {};
    bool anotado = true;
};
struct respuesta_eqsl {
    QString texto;
};
struct respuesta_qrz {
    QString texto;
};

}  // namespace ev

using Evento = std::variant<
    ev::conexion, ev::reconectando, ev::estado, ev::rx_call, ev::fin_qso, ev::tx_inicio,
    ev::baneado, ev::error, ev::audio_no_encontrado, ev::aprs_msg, ev::aprs_ack, ev::aprs_enviado,
    ev::aprs_conexion, ev::online, ev::activos, ev::clusters, ev::salas, ev::directorio_ilegible,
    ev::servidores, ev::estacion, ev::usuarios_actualizados, ev::dmr_ids, ev::version, ev::descarga,
    ev::descarga_lista, ev::publicacion, ev::qso_concurso, ev::respuesta_eqsl, ev::respuesta_qrz>;

// Called from any thread; must not block.
using Emit = std::function<void(Evento)>;
