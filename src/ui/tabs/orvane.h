#pragma once
// The Orvane tab: the cluster's current spots with filters by callsign, room and day, a
// spot in full on a double click, and publishing a new spot while connected.
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/events.h"
#include "core/registros.h"
#include "lang/textos.h"
#include "ui/cuadros.h"

class Config;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class OrvaneTab : public QWidget {
    Q_OBJECT
public:
    struct Servicios {
        // Whether the voice client is connected.
        std::function<bool()> conectado;
        Cuadros cuadros;
        // Runs a dialog modally; true when it ended accepted.
        std::function<bool(QDialog&)> ejecutar;
        // Runs `trabajo` on a worker thread and raises the event it returns.
        std::function<void(std::function<Evento()> trabajo)> en_thread;
        std::function<void(const QString& url)> abrir_url;
        std::function<QDateTime()> ahora_utc;
    };
    // The real boxes, modal loop and clock; the rest still to be given.
    static Servicios servicios_qt();

    OrvaneTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr);

    void mostrar(const std::vector<Spot>& clusters);
    // Refills a filter with "All" and `valores`, keeping the chosen value when still there.
    // `orden` gives each value's sort key; plain text order without it.
    void opciones(QComboBox* combo, const QStringList& valores,
                  const std::function<QString(const QString&)>& orden = {});
    void filtrar();
    void ver(QTreeWidgetItem* item);
    void publicar();
    // The cluster's answer to a publication: its HTTP status, or nothing.
    void publicacion(std::optional<int> status);

    std::vector<Spot> datos;
    QTreeWidget* tabla;
    QLineEdit* f_call;
    QComboBox* f_sala;
    QComboBox* f_fecha;
    QPushButton* boton_publicar;

private:
    // The spot a row drawn with these texts showed, when the list still holds it.
    void ver_como_se_vio(const QStringList& fila);
    void abrir(const Spot& s);

    Config& cfg_;
    const lang::Textos& L;
    Servicios s_;
};
