/*
 * Fills a small form from a stored phrase or leaves it blank for a new one, then saves it through
 * the base class. ok() gathers the trimmed fields with the contest id given at construction, and
 * the dialog accepts only when guardar_consigna() succeeds. `editada_` goes with the job and is
 * empty for a new phrase.
 */
#include "ui/tabs/consigna_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "lang/formato.h"
#include "ui/ayudas.h"

ConsignaDialog::ConsignaDialog(QWidget* parent, const lang::Textos& L_, qint64 id_concurso,
                               std::optional<concursos::Consigna> datos, Cuadros cuadros,
                               HilosLibro::Lanzar lanzar)
    : DialogoGuardado(parent, L_, std::move(lanzar), std::move(cuadros)),
      L(L_),
      id_concurso_(id_concurso) {
    setWindowTitle(L.CONSIGNA);
    setFixedWidth(450);
    if (datos) editada_ = datos->id;
    auto* form = new QFormLayout(this);
    frase = new QLineEdit(datos ? datos->frase : QString());
    frase->setMaxLength(concursos::LARGO_MSG);
    form->addRow(L.CONSIGNA_FRASE, frase);
    respuesta = new QLineEdit(datos ? datos->respuesta : QString());
    respuesta->setMaxLength(concursos::LARGO_MSG);
    form->addRow(L.CONSIGNA_RESPUESTA, respuesta);
    coincidencia = new QComboBox;
    coincidencia->addItems({L.CONSIGNA_EXACTA, L.CONSIGNA_CONTIENE});
    // A new phrase starts as exact; testing `datos` first keeps the empty optional from being
    // read. The index must follow the order of the items above, since ok() takes 0 as exact.
    coincidencia->setCurrentIndex(!datos || datos->exacta ? 0 : 1);
    form->addRow(L.CONSIGNA_COINCIDENCIA, coincidencia);

    auto* nota = new QLabel(L.CONCURSO_VARIABLES);
    nota->setTextFormat(Qt::PlainText);
    nota->setWordWrap(true);
    form->addRow(nota);
    // Placed in the layout so the base class can show its saving message inside this dialog.
    form->addRow(linea_estado());
    auto* b = aceptar_cancelar(this, L, [this] { ok(); });
    botones(b);
    form->addRow(b);
}

void ConsignaDialog::ok() {
    if (guardando()) return;
    concursos::DatosConsigna d;
    d.concurso = id_concurso_;
    d.frase = frase->text().trimmed();
    d.respuesta = respuesta->text().trimmed();
    d.exacta = coincidencia->currentIndex() == 0;
    // Text made only of blanks is empty after trimming and is refused. If both fields are empty,
    // the focus goes to the phrase.
    if (d.frase.isEmpty() || d.respuesta.isEmpty()) {
        cuadros_.informar(this, L.CONSIGNA, L.CONSIGNA_INCOMPLETA);
        (d.frase.isEmpty() ? frase : respuesta)->setFocus();
        return;
    }
    guardar<concursos::Resultado<qint64>>(
        [d, id = editada_] { return concursos::guardar_consigna(d, id); },
        [this](const concursos::Resultado<qint64>& r) {
            if (!r.ok()) {
                cuadros_.error(this, QStringLiteral("Error"),
                               lang::formato(L.CONCURSOS_NO_GUARDADO, r.error().texto()));
                // The form stays open with its text, and OK can be pressed again.
                return;
            }
            accept();
        });
}
