#pragma once
// The status bar: the UTC and local clocks, the notice of APRS messages not read yet and the
// line a screen reader hears the window's news on.
#include <QObject>
#include <QString>
#include <functional>

namespace lang {
struct Textos;
}
class Anuncios;
class AvisoAprs;
class Config;
class LCD;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;

class BarraEstado : public QObject {
public:
    // Fills `barra`; `ir_a_aprs` runs when the operator clicks the notice.
    BarraEstado(QStatusBar* barra, const Config& cfg, const lang::Textos& L,
                std::function<void()> ir_a_aprs, QObject* parent);

    // Called each second.
    void reloj();
    // The notice of new APRS messages, once the APRS tab `pestana` of `tabs` exists.
    void avisar_aprs(QTabWidget* tabs, QWidget* pestana,
                     std::function<void(const QString& texto)> toast);
    // A message received: said on the line, and signed unless the APRS tab is shown.
    void aprs_recibido(const QString& origen, const QString& mensaje);
    // The APRS tab is shown: the signs go.
    void aprs_visto();

    QPushButton* aviso_aprs() const { return aviso_aprs_; }
    Anuncios& anuncios() const { return *anuncios_; }

private:
    const Config& cfg_;
    const lang::Textos& L;
    LCD* reloj_utc_ = nullptr;
    LCD* reloj_local_ = nullptr;
    QLabel* titulo_local_ = nullptr;
    QPushButton* aviso_aprs_ = nullptr;
    QTimer* parpadeo_ = nullptr;
    Anuncios* anuncios_ = nullptr;
    AvisoAprs* nuevos_ = nullptr;
};
