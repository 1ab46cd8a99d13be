#pragma once
// The APRS tab: a chat of the messages received, acknowledged and sent, a form to send one,
// and the contests panel on a second page. It also runs the contest responder on each
// received message. It reaches the window and the client only through its services.
#include <QDateTime>
#include <QWidget>
#include <functional>

#include "core/events.h"
#include "lang/textos.h"
#include "ui/tabs/concursos.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class AprsTab : public QWidget {
    Q_OBJECT
public:
    struct Servicios {
        // Writes one message to APRS-IS; false when it could not be written.
        std::function<bool(const QString& to_call, const QString& mensaje, bool confirma)> enviar;
        // The station callsign setting.
        std::function<QString()> my_call;
        // Runs a job on a worker thread; false when it could not start.
        std::function<bool(std::function<void()>)> lanzar;
        // Raises an event from any thread.
        Emit emitir;
        // Local time, for the chat's HH:MM.
        std::function<QDateTime()> ahora;
        ConcursosWidget::Servicios concursos;
    };

    AprsTab(const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr);

    void agregar(const QString& texto);
    void recibido(const QString& from_call, const QString& destino, const QString& mensaje);
    void ack(const QString& from_call);
    void enviar();
    // Sends without asking for an acknowledgement and shows it as sent.
    void responder(const QString& destino, const QString& mensaje);
    // The contest responder's answer to a received message: the reply goes out right after
    // the received entry, and a new contact is logged on a worker (event qso_concurso).
    void responder_concurso(const QString& from_call, const QString& destino,
                            const QString& mensaje);
    // The line to APRS-IS went down or came back.
    void conexion(bool conectado);

    QTabWidget* paginas;
    QPlainTextEdit* chat;
    QLineEdit* destino;
    QLineEdit* mensaje;
    QRadioButton* confirma;
    QRadioButton* sin_confirma;
    QPushButton* boton;
    ConcursosWidget* concursos;

private:
    // Appends a sent entry; false when the client could not write it.
    bool enviado(const QString& destino, const QString& texto, bool ok);
    QString hora() const;

    const lang::Textos& L;
    Servicios s_;
};
