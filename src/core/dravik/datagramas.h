#pragma once
// The UDP datagrams spoken with a master, built and recognised as pure functions over
// bytes, so any thread of the session can use them.
//
// Outgoing text fields are ASCII: every character outside ASCII is sent as one "?", so a
// field never changes width because of how a name is spelled.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace datagrama {

inline constexpr std::uint16_t PORT = 6667;
inline constexpr int RSSI = 1;
inline constexpr int TIPO_AUDIO = 1;
inline constexpr int TIPO_FIN = 16;
inline constexpr int LARGO_CABECERA = 30;
inline constexpr int LARGO_AUDIO = 320;
// Largest datagram read; the rest of a longer one is not looked at.
inline constexpr int LARGO_MAXIMO = LARGO_CABECERA + LARGO_AUDIO;

// `valor` as ASCII, right-aligned: padded on the left with spaces up to `ancho`; a longer
// value is kept whole.
QByteArray campo(const QString& valor, int ancho);

QByteArray login(const QString& my_call, const QString& code);
QByteArray logout();
QByteArray info(const QString& my_call);
QByteArray pong(const QString& my_call, const QString& room);
QByteArray pmsg(const QString& room, const QString& message);

// What a voice frame header carries of the sender and its over.
struct Emisor {
    QString my_call;
    QString room;
    int dmrid = 0;
    unsigned seq = 0;
    int session_id = 1;
};

// The 30-byte header (longer only when the callsign does not fit its field).
QByteArray cabecera(int tipo, const Emisor& emisor);
// Header of type 1 and the frame's 320 bytes.
QByteArray frame_audio(const Emisor& emisor, std::span<const char> pcm);
// Header of type 16 and 320 zero bytes.
QByteArray frame_fin(const Emisor& emisor);

// A voice frame's audio as samples: signed 16-bit, least significant byte first.
using Muestras = std::array<std::int16_t, LARGO_AUDIO / 2>;
// The samples of a frame's bytes; bytes missing at the end leave silence.
Muestras muestras(std::span<const char> pcm);
// Samples as a frame carries them.
QByteArray bytes(std::span<const std::int16_t> pcm);

// Received datagrams.
struct Dpcm {
    QString callsign;  // decoded, trimmed, without "-"
    int tipo = 0;
    int sesion = 0;
    unsigned seq = 0;                 // the frame's place in its over, for the receive buffer
    std::optional<QByteArray> audio;  // only when exactly 320 bytes follow the header
    bool fin() const { return tipo == TIPO_FIN; }
};
struct Ping {};
struct Refu {
    // A REFU without a reason byte carries 0, which matches none of the known reasons.
    int razon = 0;
};
struct Ack {};
using Recibido = std::variant<std::monostate, Dpcm, Ping, Refu, Ack>;

// Recognises a received datagram; anything unknown, short or empty is std::monostate.
Recibido interpretar(std::span<const char> datos);

// The sender's callsign as carried in a voice frame's callsign field.
QString decodificar_callsign(std::span<const char> campo);

}  // namespace datagrama
