#pragma once
// Spoken notices: a line in the status bar with the role of a status bar whose accessible
// name is the last notice. Each notice raises one name-change event, which screen readers
// speak; the line also shows it as text.
#include <QString>
#include <QWidget>
#include <deque>
#include <vector>

#include "lang/textos.h"

struct CambioAlarma;
class QTimer;

class Anuncios : public QWidget {
    Q_OBJECT
public:
    // The same text again within this time is the same notice told twice (a toast that
    // repeats what was just said), and is not spoken again.
    static constexpr int REPETIDO_MS = 2000;
    // A reader fetches the name when it gets round to the event, so each notice stands this
    // long before the next takes its place; those meanwhile wait, in order.
    static constexpr int ESPACIO_MS = 250;
    static constexpr std::size_t EN_ESPERA_MAXIMO = 16;

    explicit Anuncios(const lang::Textos& L, QWidget* parent = nullptr);

    QString texto() const { return texto_; }
    // How many notices were raised; read by tests.
    int cuenta() const { return cuenta_; }
    // How many notices wait for their turn; read by tests.
    std::size_t en_espera() const { return en_espera_.size(); }

    void anunciar(const QString& texto);
    // The channel: one notice when a station starts talking, when the own transmission
    // starts and when the channel falls free after either; repeated states say nothing.
    void canal(int estado, const QString& callsign);
    void conexion(bool conectado, const QString& sala);
    void reconectando();
    void aprs(const QString& origen, const QString& mensaje);
    void vigiladas(const std::vector<CambioAlarma>& cambios);

    QSize sizeHint() const override;

signals:
    // Each notice, as the accessibility event for it is raised.
    void anunciado(const QString& texto);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void decir(const QString& texto);
    void siguiente();

    const lang::Textos& L;
    QTimer* espacio_;
    std::deque<QString> en_espera_;
    QString texto_;
    qint64 cuando_ms_ = 0;
    int cuenta_ = 0;
    QString canal_;  // the last channel notice's key: empty (idle), "tx" or "rx:" + callsign
};
