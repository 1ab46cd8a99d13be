/*
 * Fills a form from a stored contest or from the nuevo() defaults, reads it back with datos() and
 * saves it through the base class. ok() takes the field values before any work starts and hands
 * them to guardar(), whose job calls guardar_concurso(). The answer either sets `id_concurso` and
 * accepts, or reports the error and leaves the form open. Limits travel as UTC text, an empty
 * string meaning none.
 */
#include "ui/tabs/concurso_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "lang/formato.h"
#include "ui/ayudas.h"
#include "ui/qso_dialog.h"

namespace {

QLineEdit* respuesta(const lang::Textos& L, const QString& texto) {
    auto* campo = new QLineEdit(texto);
    // The cap also applies to text already in the field, so a longer message is cut as soon as it
    // is loaded.
    campo->setMaxLength(concursos::LARGO_MSG);
    campo->setPlaceholderText(L.CONCURSO_VACIO);
    return campo;
}

QComboBox* editable(const QStringList& opciones, const QString& texto) {
    auto* combo = new QComboBox;
    // Must come before setCurrentText(): a combo that is not editable ignores text missing from
    // its list, while an editable one keeps a band or mode stored outside `opciones`.
    combo->setEditable(true);
    combo->addItems(opciones);
    combo->setCurrentText(texto);
    return combo;
}

}  // namespace

concursos::DatosConcurso ConcursoDialog::nuevo() {
    concursos::DatosConcurso d;
    d.activo = true;
    d.banda = QStringLiteral("2m");
    d.modo = QStringLiteral("PKT");
    d.frecuencia = QStringLiteral("144.390");
    d.msg_duplicado = QStringLiteral("YA REGISTRADO {CALL}");
    d.msg_cupo = QStringLiteral("CUPO COMPLETO");
    return d;
}

ConcursoDialog::ConcursoDialog(QWidget* parent, const lang::Textos& L_,
                               std::optional<concursos::Concurso> datos, Cuadros cuadros,
                               QDateTime ahora, HilosLibro::Lanzar lanzar)
    : DialogoGuardado(parent, L_, std::move(lanzar), std::move(cuadros)),
      L(L_),
      ahora_(std::move(ahora)) {
    setWindowTitle(L.CONCURSO);
    // Room for a whole date and time in the limit rows.
    setMinimumWidth(520);
    // Stays empty for a new contest; ok() passes it to guardar_concurso() along with the values.
    if (datos) editado_ = datos->id;
    const concursos::DatosConcurso d = datos ? concursos::DatosConcurso(*datos) : nuevo();

    auto* form = new QFormLayout(this);
    nombre = new QLineEdit(d.nombre);
    form->addRow(L.CONCURSO_NOMBRE, nombre);
    activo = new QCheckBox(L.CONCURSO_ACTIVO);
    activo->setChecked(d.activo);
    form->addRow(activo);
    // limite() overwrites this pointer on each call, so a row has to be added to the form before
    // the next limit is built.
    QWidget* fila = nullptr;
    inicio = limite(d.inicio, fila);
    form->addRow(L.CONCURSO_INICIO, fila);
    fin = limite(d.fin, fila);
    form->addRow(L.CONCURSO_FIN, fila);

    cupo = new QSpinBox;
    cupo->setRange(0, 99999);
    // Shown in place of the number at the minimum of the range, so a quota of 0 reads as no limit.
    cupo->setSpecialValueText(L.CONCURSO_SIN_LIMITE);
    // Clamped while still 64 bits wide: 4294967301 becomes 99999, where a plain cast to int would
    // turn it into 5.
    cupo->setValue(int(std::clamp<qint64>(d.cupo, 0, 99999)));
    form->addRow(L.CONCURSO_CUPO, cupo);

    QStringList bandas, modos;
    for (const auto& [b, f] : QsoDialog::BANDAS) bandas << QString::fromLatin1(b);
    for (const char* m : QsoDialog::MODOS) modos << QString::fromLatin1(m);
    banda = editable(bandas, d.banda);
    form->addRow(L.MY_DLG_BAND, banda);
    modo = editable(modos, d.modo);
    form->addRow(L.MY_DLG_MODE, modo);
    frecuencia = new QLineEdit(d.frecuencia);
    form->addRow(L.MY_DLG_FRECUENCY, frecuencia);
    comentario = new QLineEdit(d.comentario);
    comentario->setPlaceholderText(L.CONCURSO_NOMBRE);
    form->addRow(L.CONCURSO_COMENTARIO, comentario);
    msg_duplicado = respuesta(L, d.msg_duplicado);
    form->addRow(L.CONCURSO_MSG_DUPLICADO, msg_duplicado);
    msg_cupo = respuesta(L, d.msg_cupo);
    form->addRow(L.CONCURSO_MSG_CUPO, msg_cupo);

    auto* nota = new QLabel(L.CONCURSO_VARIABLES);
    nota->setTextFormat(Qt::PlainText);
    nota->setWordWrap(true);
    form->addRow(nota);

    // The line has to be in the layout: without a parent widget, showing it during a save would
    // open it as a window of its own.
    form->addRow(linea_estado());
    auto* b = aceptar_cancelar(this, L, [this] { ok(); });
    // Registers the box with the base class, which can turn Accept off during a save only for
    // buttons it knows.
    botones(b);
    form->addRow(b);
}

// Splits by position: in "2024-03-05 18:30" the first ten characters are the date, index 10 is the
// space and the time starts at 11. With no limit the box is clear and the field disabled, yet the
// field already shows the current UTC minute for when the box is ticked.
ConcursoDialog::Limite ConcursoDialog::limite(const QString& valor, QWidget*& fila) {
    // Read as UTC wall-clock time throughout, so no local-time gap can shift it.
    QDateTime cuando(QDate::fromString(valor.left(10), QStringLiteral("yyyy-MM-dd")),
                     QTime::fromString(valor.mid(11), QStringLiteral("HH:mm")), Qt::UTC);
    if (valor.isEmpty() || !cuando.isValid()) {
        const QDateTime t = ahora_.toUTC();
        cuando = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), Qt::UTC);
    }
    fila = new QWidget;
    auto* caja = new QHBoxLayout(fila);
    caja->setContentsMargins(0, 0, 0, 0);
    Limite l{new QCheckBox, new QDateTimeEdit};
    // The same time spec as `cuando`, so the field shows the stored digits and datos() reads the
    // same ones back.
    l.campo->setTimeSpec(Qt::UTC);
    l.campo->setDateTime(cuando);
    l.campo->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    l.campo->setCalendarPopup(true);
    caja->addWidget(l.marca);
    caja->addWidget(l.campo, 1);
    l.marca->setChecked(!valor.isEmpty());
    // Set by hand because the connection below reacts only to later toggles, not to the initial
    // state.
    l.campo->setEnabled(!valor.isEmpty());
    connect(l.marca, &QCheckBox::toggled, l.campo, &QWidget::setEnabled);
    return l;
}

concursos::DatosConcurso ConcursoDialog::datos() const {
    auto escrito = [](const Limite& l) {
        // The enabled state stands for the check box. It is also false under a disabled parent, so
        // disabling the whole dialog before calling datos() would lose both limits.
        return l.campo->isEnabled() ? l.campo->dateTime().toString(QLatin1String(FORMATO_LIMITE))
                                    : QString();
    };
    concursos::DatosConcurso d;
    d.nombre = nombre->text().trimmed();
    d.activo = activo->isChecked();
    d.inicio = escrito(inicio);
    d.fin = escrito(fin);
    d.cupo = cupo->value();
    d.banda = banda->currentText().trimmed();
    d.modo = modo->currentText().trimmed();
    d.frecuencia = frecuencia->text().trimmed();
    d.comentario = comentario->text().trimmed();
    d.msg_duplicado = msg_duplicado->text().trimmed();
    d.msg_cupo = msg_cupo->text().trimmed();
    return d;
}

void ConcursoDialog::ok() {
    // A repeated accept during a save would otherwise start a second one.
    if (guardando()) return;
    const concursos::DatosConcurso d = datos();
    if (d.nombre.isEmpty()) {
        cuadros_.informar(this, L.CONCURSO, L.CONCURSO_SIN_NOMBRE);
        nombre->setFocus();
        return;
    }
    // The job gets copies of the values and the id, so it touches no widget from the worker. The
    // second function runs back here, after the base class has cleared its saving state.
    guardar<concursos::Resultado<qint64>>(
        [d, id = editado_] { return concursos::guardar_concurso(d, id); },
        [this](const concursos::Resultado<qint64>& r) {
            if (!r.ok()) {
                // Kept open, so nothing typed is lost.
                cuadros_.error(this, QStringLiteral("Error"),
                               lang::formato(L.CONCURSOS_NO_GUARDADO, r.error().texto()));
                return;
            }
            // Set before accept(), because the caller reads it as soon as the modal loop ends, to
            // select the saved contest.
            id_concurso = r.valor();
            accept();
        });
}
