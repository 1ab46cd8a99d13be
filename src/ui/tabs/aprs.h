#pragma once
// The APRS tab: a chat of the messages received, acknowledged and sent, a form to send one,
// and the contests panel on a second page. It reaches the client only through its services.
#include <QDateTime>
#include <QWidget>
#include <functional>

#include "core/aprs/client.h"
#include "lang/textos.h"
#include "ui/tabs/concursos.h"

class ChatModelo;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

class AprsTab : public QWidget {
    Q_OBJECT
public:
    // The longest addressee APRS allows.
    static constexpr int LARGO_DESTINO = 9;

    struct Servicios {
        // Hands one message to the APRS client; it never waits long.
        std::function<aprs::Envio(const QString& to_call, const QString& mensaje, bool confirma)>
            enviar;
        // Local time, for the chat's HH:MM.
        std::function<QDateTime()> ahora;
        ConcursosWidget::Servicios concursos;
    };

    AprsTab(const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr);

    void agregar(const QString& texto);
    void recibido(const QString& from_call, const QString& destino, const QString& mensaje);
    void ack(const QString& from_call);
    void enviar();
    // A line that went out (or failed), shown as sent: a contest reply, or a message of
    // the form whose outcome came late.
    void enviado(const QString& destino, const QString& texto, bool ok);
    // `n` messages were left out of the chat here.
    void omitidos(int n);
    // For a contest contact that the logbook or the contests did not take: the entry
    // added to the chat, which the window also shows as a toast. Empty when it was taken.
    QString fallo_concurso(const ev::qso_concurso& e);
    // The line to APRS-IS went down or came back.
    void conexion(bool conectado);
    // Every entry of the chat, in order.
    QStringList entradas() const;

    QTabWidget* paginas;
    QListView* chat;
    QLineEdit* destino;
    QLabel* aviso_destino;  // shown while the addressee is too long
    QLineEdit* mensaje;
    QRadioButton* confirma;
    QRadioButton* sin_confirma;
    QPushButton* boton;
    ConcursosWidget* concursos;

private:
    QString hora() const;
    bool destino_valido() const;

    const lang::Textos& L;
    Servicios s_;
    ChatModelo* modelo_;
    QTimer* bajar_;  // scrolls to the newest row
};
