#pragma once
// Contests run over APRS messages: their tables in the default logbook file, and the
// decision on each received message (`procesar`). Every operation opens its own
// connection; errors come back in the Resultado, never as an exception.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/logbook/bd.h"
#include "core/registros.h"

namespace concursos {

using bd::Resultado;

// The longest reply sent, in characters: the longest APRS message text.
inline constexpr int LARGO_MSG = 67;

extern const char* const ESQUEMA;

// A contest as saved by the dialog: every column after `id`.
struct DatosConcurso {
    QString nombre;
    bool activo = false;
    QString inicio;  // UTC "YYYY-MM-DD HH:MM"; empty: no limit
    QString fin;
    qint64 cupo = 0;  // 0: no limit
    QString banda;
    QString modo;
    QString frecuencia;
    QString comentario;  // empty: the name goes to the logbook
    QString msg_duplicado;
    QString msg_cupo;
    bool operator==(const DatosConcurso&) const = default;
};

struct Concurso : DatosConcurso {
    qint64 id = 0;
    qint64 contactos = 0;  // its rows in concurso_qsos
};

struct DatosConsigna {
    qint64 concurso = 0;
    QString frase;
    QString respuesta;
    bool exacta = false;
    bool operator==(const DatosConsigna&) const = default;
};

struct Consigna : DatosConsigna {
    qint64 id = 0;
};

// What to answer, and the contact to log when one was recorded.
struct Respuesta {
    QString texto;
    std::optional<Contacto> registro;
    bool operator==(const Respuesta&) const = default;
};

// Creates the three tables and their indexes in the default file where missing.
Resultado<void> crear();

Resultado<QList<Concurso>> concursos();
// Updates the contest `id_concurso` when given, else inserts one; its id.
Resultado<qint64> guardar_concurso(const DatosConcurso& datos,
                                   std::optional<qint64> id_concurso = std::nullopt);
// The contest, its phrases and its contacts, in one transaction. The logbook stays.
Resultado<void> eliminar_concurso(qint64 id_concurso);

Resultado<QList<Consigna>> consignas(qint64 id_concurso);
// Updates phrase, reply and exactness of `id_consigna` when given (never its contest),
// else inserts; its id.
Resultado<qint64> guardar_consigna(const DatosConsigna& datos,
                                   std::optional<qint64> id_consigna = std::nullopt);
// The phrase only: its contacts keep counting for the quota and the serial number.
Resultado<void> eliminar_consigna(qint64 id_consigna);

// Decides on a message received from `from_call` for `destino`. Nothing when no reply is
// due. A new contact is recorded in the contest before this returns.
Resultado<std::optional<Respuesta>> procesar(
    const QString& from_call, const QString& destino, const QString& mensaje,
    const QString& my_call, const QDateTime& ahora = QDateTime::currentDateTimeUtc());

// Fills `name` from the user registry and adds the contact to the logbook in use.
// Blocks on the registry scan: run it on a worker thread.
Resultado<Contacto> registrar(Contacto registro);

// Fills {CALL}, {NRO} (empty text without a number), {FECHA} and {HORA}, and keeps the
// first LARGO_MSG characters.
QString _expandir(const QString& texto, const QString& callsign, std::optional<qint64> nro,
                  const QDateTime& ahora);
// Trimmed, upper case, cut before the first "-".
QString _sin_ssid(const QString& callsign);

}  // namespace concursos
