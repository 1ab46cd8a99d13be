#pragma once
// The dialog in which the operator adds a contact to the logbook in use or edits one. It
// is accepted only once the contact has been written.
#include <QDate>
#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <utility>

#include "lang/textos.h"
#include "ui/cuadros.h"
#include "ui/tabs/logbook_hilos.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
struct Contacto;

class QsoDialog : public QDialog {
    Q_OBJECT
public:
    // Band and the frequency filled in when it is chosen; any other band gets OTRA_FRECUENCIA.
    static constexpr std::array<std::pair<const char*, const char*>, 2> BANDAS{{
        {"2m", "144.000"},
        {"70cm", "420.000"},
    }};
    static constexpr const char* OTRA_FRECUENCIA = "420.000";
    static constexpr std::array<const char*, 2> MODOS{"DIGITALVOICE", "PKT"};

    // `id` names the contact to edit; nothing adds a new one.
    QsoDialog(QWidget* parent, const QString& titulo, const lang::Textos& L,
              std::optional<qint64> id = std::nullopt, const QString& callsign = {},
              const QString& name = {}, Cuadros cuadros = cuadros_qt(),
              HilosLibro::Lanzar lanzar = {});

    // The frequency that goes with a band text.
    static QString frecuencia_de(const QString& banda);
    // A stored date read as the logbook tab reads it (one-digit day and month too); invalid
    // when it does not read.
    static QDate fecha_de(const QString& guardada);

private:
    // The logbook is read and written on a worker: the window never waits on a busy file.
    void prellenar();
    void llenar(const QString& banda, const QString& frecuencia, const QString& comentario,
                const QString& modo);
    void guardar(const Contacto& c);
    // While the store works: Accept waits, the line under the form says what happens.
    void ocupado(bool si, const QString& estado = {});
    void elegir_banda();
    void aceptar();
    Contacto contacto() const;
    // Shows the box and moves the focus to the field to mend.
    void avisar(const QString& texto, QWidget* campo);
    // After the duplicate question (when one is asked), the save question and the save.
    void seguir_guardando(const Contacto& c);

    const lang::Textos& L;
    std::optional<qint64> id_;
    Cuadros cuadros_;
    QLineEdit* estacion_;
    QLineEdit* nombre_;
    QDateEdit* fecha_;
    QTimeEdit* hora_;
    QComboBox* banda_;
    QLineEdit* frecuencia_;
    QComboBox* modo_;
    QLineEdit* comentario_;
    // The edited contact's stored date and time, kept as stored until the operator changes
    // the field.
    std::optional<QString> fecha_guardada_;
    std::optional<QString> hora_guardada_;
    QLabel* estado_;
    QPushButton* aceptar_;
    HilosLibro* hilos_;
    bool leido_ = false;  // editing: the stored contact is in the fields
};
