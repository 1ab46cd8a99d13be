#pragma once
// What a screen reader and a keyboard get from the window: the names of its controls in
// the interface language, captions tied to their fields, rows of lists that act on Enter
// and the Menu key, and the names that carry a state a colour shows.
#include <QObject>
#include <QString>

#include "lang/textos.h"

class QAbstractItemView;
class QPushButton;
class QTabWidget;
class QWidget;
class LCD;
class MainTab;
class Vumetro;

namespace accesibilidad {

// Every caption (a label before a field in a form, a grid or a row) becomes its field's
// accessible label, so the field is read by it.
void etiquetar(QWidget* raiz);

// Names the transmit console; `transmit` keeps its name with the channel (see estado_transmit).
void nombrar_consola(const lang::Textos& L, QPushButton* transmit, QPushButton* mute,
                     QPushButton* agc, Vumetro* medidor, LCD* contador);
// The tabs once all are built: captions, list names and the main tab's controls.
void nombrar_pestanas(const lang::Textos& L, QTabWidget* tabs, MainTab* main);

// The transmit button's name for a channel state: "Transmit", "Transmitting" or
// "Receiving <callsign>".
QString nombre_transmit(const lang::Textos& L, int estado, const QString& callsign);
void estado_transmit(const lang::Textos& L, QPushButton* transmit, int estado,
                     const QString& callsign);
void estado_mute(const lang::Textos& L, QPushButton* mute, bool silenciado);
// A picture that shows what the operator needs is read by its accessible name; one that only
// decorates, or shows nothing, is left out of what a reader reads.
void imagen(QWidget* w, bool decorativa);
// The station card read as one text: callsign, name and place.
void tarjeta(const lang::Textos& L, MainTab* main);

// Enter on a row acts as a double click on it; the Menu key (or Shift+F10) opens the
// row's context menu where the list has one, at that row.
class FilasTeclado : public QObject {
public:
    explicit FilasTeclado(QAbstractItemView* vista);
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    QAbstractItemView* vista_;
};

// Buttons whose `activo` property a colour shows (AGC, Connect, REC, SCAN): their
// description follows it, "on" or "off".
class EstadoActivo : public QObject {
public:
    EstadoActivo(const lang::Textos& L, QWidget* boton);
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void poner();
    const lang::Textos& L;
    QWidget* boton_;
};

}  // namespace accesibilidad
