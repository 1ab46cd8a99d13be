#pragma once
// Edits one contest, or makes a new one. It is accepted only once the contest is saved (on a
// worker); `id_concurso` then holds its id.
#include <QDateTime>
#include <optional>

#include "core/concursos/concursos.h"
#include "lang/textos.h"
#include "ui/cuadros.h"
#include "ui/tabs/dialogo_guardado.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;

class ConcursoDialog : public DialogoGuardado {
    Q_OBJECT
public:
    // Limits are written and read in this form, UTC.
    static constexpr const char* FORMATO_LIMITE = "yyyy-MM-dd HH:mm";

    // What a new contest starts with, in these words whatever the interface language.
    static concursos::DatosConcurso nuevo();

    // `datos`: the contest to edit, or nothing for a new one. `ahora` (UTC) fills a limit
    // that is not set.
    ConcursoDialog(QWidget* parent, const lang::Textos& L, std::optional<concursos::Concurso> datos,
                   Cuadros cuadros = cuadros_qt(),
                   QDateTime ahora = QDateTime::currentDateTimeUtc(),
                   HilosLibro::Lanzar lanzar = {});

    concursos::DatosConcurso datos() const;
    void ok();

    std::optional<qint64> id_concurso;

    // One start or end limit: a check box that enables its date-time field.
    struct Limite {
        QCheckBox* marca;
        QDateTimeEdit* campo;
    };

    QLineEdit* nombre;
    QCheckBox* activo;
    Limite inicio;
    Limite fin;
    QSpinBox* cupo;
    QComboBox* banda;
    QComboBox* modo;
    QLineEdit* frecuencia;
    QLineEdit* comentario;
    QLineEdit* msg_duplicado;
    QLineEdit* msg_cupo;

private:
    // The row for `valor` ("yyyy-MM-dd HH:mm", or empty for no limit).
    Limite limite(const QString& valor, QWidget*& fila);

    const lang::Textos& L;
    QDateTime ahora_;
    std::optional<qint64> editado_;
};
