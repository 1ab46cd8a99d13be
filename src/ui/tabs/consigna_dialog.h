#pragma once
// Edits one phrase of a contest, or adds one. It is accepted only once the phrase is saved (on
// a worker).
#include <optional>

#include "core/concursos/concursos.h"
#include "lang/textos.h"
#include "ui/cuadros.h"
#include "ui/tabs/dialogo_guardado.h"

class QComboBox;
class QLineEdit;

class ConsignaDialog : public DialogoGuardado {
    Q_OBJECT
public:
    // `datos`: the phrase to edit, or nothing for a new phrase of `id_concurso`.
    ConsignaDialog(QWidget* parent, const lang::Textos& L, qint64 id_concurso,
                   std::optional<concursos::Consigna> datos, Cuadros cuadros = cuadros_qt(),
                   HilosLibro::Lanzar lanzar = {});

    void ok();

    QLineEdit* frase;
    QLineEdit* respuesta;
    QComboBox* coincidencia;  // Exact first, then Contains

private:
    const lang::Textos& L;
    qint64 id_concurso_;
    std::optional<qint64> editada_;
};
