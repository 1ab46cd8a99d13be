/*
 * Builds the contact form, fills it from the logbook and writes it back, handing the logbook calls
 * to hilos_ and handling each result in a second function. A new contact starts with the band,
 * frequency, comment and mode of the row ultimo() returns; an edited one stays locked until
 * registro() delivers it. Saving runs from aceptar through contacto and, for a new contact, a
 * lookup of the call sign, to seguir_guardando, which writes and closes the dialog. The enabled
 * state of aceptar_ is the shared busy flag: ocupado sets it and aceptar checks it.
 */
#include "ui/qso_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <functional>

#include "core/logbook/logbook.h"
#include "core/registros.h"
#include "lang/formato.h"
#include "ui/ayudas.h"
#include "ui/tabs/logbook_modelo.h"

namespace {

// Used both to show the date and to write its text into the contact, so changing it changes what
// is stored.
const QString FORMATO_FECHA = QStringLiteral("dd/MM/yyyy");
// Besides showing and writing the time, this is the pattern a stored time must match to be read in
// prellenar.
const QString FORMATO_HORA = QStringLiteral("HH:mm");
const QString TITULO_ERROR = QStringLiteral("Error");
// A contact being edited that could not be read is read again this much later.
constexpr int REINTENTO_MS = 1000;

// Enter in a field runs `accion` and goes no further: it confirms that field instead of
// pressing the dialog's default button.
class EnterConfirma : public QObject {
public:
    // The field becomes the filter's parent and deletes it, so callers can create one and keep no
    // pointer.
    EnterConfirma(QObject* campo, std::function<void()> accion)
        : QObject(campo), accion_(std::move(accion)) {
        campo->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        // Key_Return is the main key and Key_Enter the keypad's; both must count.
        if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
        accion_();
        return true;
    }

private:
    std::function<void()> accion_;
};

}  // namespace

QsoDialog::QsoDialog(QWidget* parent, const QString& titulo, const lang::Textos& L,
                     std::optional<qint64> id, const QString& callsign, const QString& name,
                     Cuadros cuadros, HilosLibro::Lanzar lanzar)
    : QDialog(parent),
      L(L),
      id_(id),
      cuadros_(std::move(cuadros)),
      hilos_(new HilosLibro(std::move(lanzar), this)) {
    setWindowTitle(titulo);
    setModal(true);

    estacion_ = mayusculas(new QLineEdit(callsign, this));
    estacion_->setObjectName(QStringLiteral("estacion"));
    nombre_ = new QLineEdit(name, this);
    nombre_->setObjectName(QStringLiteral("nombre"));

    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    fecha_ = new QDateEdit(ahora.date(), this);
    fecha_->setObjectName(QStringLiteral("fecha"));
    fecha_->setCalendarPopup(true);
    fecha_->setDisplayFormat(FORMATO_FECHA);
    // Seconds are dropped, since the field and the stored text stop at minutes.
    hora_ = new QTimeEdit(QTime(ahora.time().hour(), ahora.time().minute()), this);
    hora_->setObjectName(QStringLiteral("hora"));
    hora_->setDisplayFormat(FORMATO_HORA);

    banda_ = new QComboBox(this);
    banda_->setObjectName(QStringLiteral("banda"));
    banda_->setEditable(true);
    // The list only offers the usual bands; typed text is kept in the field alone.
    banda_->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& [banda, frecuencia] : BANDAS) banda_->addItem(QString::fromUtf8(banda));
    // Adding the first item selected it, so the index and the text are cleared to start with no
    // band.
    banda_->setCurrentIndex(-1);
    banda_->setEditText({});
    frecuencia_ = new QLineEdit(this);
    frecuencia_->setObjectName(QStringLiteral("frecuencia"));

    modo_ = new QComboBox(this);
    modo_->setObjectName(QStringLiteral("modo"));
    modo_->setEditable(true);
    modo_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* modo : MODOS) modo_->addItem(QString::fromUtf8(modo));
    comentario_ = new QLineEdit(this);
    comentario_->setObjectName(QStringLiteral("comentario"));

    auto* botones = aceptar_cancelar(this, L, [this] { aceptar(); });
    // ocupado and aceptar use this button, so it must be found before prellenar runs.
    for (QAbstractButton* b : botones->buttons()) {
        if (botones->buttonRole(b) == QDialogButtonBox::AcceptRole)
            aceptar_ = static_cast<QPushButton*>(b);
    }
    estado_ = new QLabel(this);
    estado_->setObjectName(QStringLiteral("estado_libro"));
    // Error texts from the logbook are shown here; as plain text, nothing in them reads as markup.
    estado_->setTextFormat(Qt::PlainText);
    estado_->setWordWrap(true);
    estado_->hide();

    auto* forma = new QFormLayout(this);
    forma->addRow(L.MY_DLG_ESTATION, estacion_);
    forma->addRow(L.MY_DLG_NAME, nombre_);
    forma->addRow(L.MY_DLG_FECHA, fecha_);
    forma->addRow(L.MY_DLG_TIME, hora_);
    forma->addRow(L.MY_DLG_BAND, banda_);
    forma->addRow(L.MY_DLG_FRECUENCY, frecuencia_);
    forma->addRow(L.MY_DLG_MODE, modo_);
    forma->addRow(L.MY_DLG_COMMENT, comentario_);
    forma->addRow(estado_);
    forma->addRow(botones);

    // Choosing an entry, or confirming typed text with Enter; typing alone does not count.
    // The drop-down holds the focus and hands keys to its line edit directly, past any
    // filter there: Enter is caught on both.
    connect(banda_, &QComboBox::activated, this, &QsoDialog::elegir_banda);
    new EnterConfirma(banda_, [this] { elegir_banda(); });
    new EnterConfirma(banda_->lineEdit(), [this] { elegir_banda(); });

    prellenar();
    // From here on a change of date or time is the operator's.
    connect(fecha_, &QDateEdit::dateChanged, this, [this] { fecha_guardada_.reset(); });
    connect(hora_, &QTimeEdit::timeChanged, this, [this] { hora_guardada_.reset(); });
}

// fecha_ordenable puts the date in year, month, day order, so "5/3/2024" is parsed as "20240305".
// Any other result gives an invalid QDate, which the caller must check.
QDate QsoDialog::fecha_de(const QString& guardada) {
    return QDate::fromString(filtro_libro::fecha_ordenable(guardada), QStringLiteral("yyyyMMdd"));
}

// The match is exact, case included: "2m" gives "144.000", while "40m" or an empty text falls
// through to OTRA_FRECUENCIA.
QString QsoDialog::frecuencia_de(const QString& banda) {
    for (const auto& [nombre, frecuencia] : BANDAS) {
        if (banda == QLatin1String(nombre)) return QString::fromUtf8(frecuencia);
    }
    return QString::fromUtf8(OTRA_FRECUENCIA);
}

// Adding leaves the form usable while the last row is read. Editing locks it and, after a failed
// read, runs this method again from a timer until a read succeeds; the timer is bound to the
// dialog, so closing and deleting it ends the retries.
void QsoDialog::prellenar() {
    using bd::Resultado;
    if (!id_) {
        // Shows the default mode at once. Setting text from code does not mark a field as
        // modified, so the row read below can still replace these values.
        llenar({}, {}, {}, {});
        hilos_->correr<Resultado<std::optional<logbook::FilaUltimo>>>(
            [] { return logbook::ultimo(); },
            [this](Resultado<std::optional<logbook::FilaUltimo>> fila) {
                if (!fila.ok()) {
                    // The fields stay empty for the operator to fill.
                    ocupado(false, lang::formato(L.LIBRO_NO_LEIDO, fila.error().texto()));
                } else if (const auto& u = fila.valor()) {
                    llenar(u->band, u->frecuency, u->comment, u->mode);
                }
            });
        return;
    }
    // Until the stored contact is in the fields, Accept would write what they show now
    // over it, and what the operator typed meanwhile would be replaced.
    for (QWidget* w : std::initializer_list<QWidget*>{estacion_, nombre_, fecha_, hora_, banda_,
                                                      frecuencia_, modo_, comentario_})
        w->setEnabled(leido_);
    ocupado(true, L.LIBRO_LEYENDO);
    hilos_->correr<Resultado<std::optional<logbook::FilaRegistro>>>(
        [id = *id_] { return logbook::registro(id); },
        [this](Resultado<std::optional<logbook::FilaRegistro>> fila) {
            if (!fila.ok()) {
                // Only the text is set, not ocupado(false): Accept has to stay disabled until the
                // contact is in the fields.
                estado_->setText(lang::formato(L.LIBRO_NO_LEIDO, fila.error().texto()));
                QTimer::singleShot(REINTENTO_MS, this, [this] { prellenar(); });
                return;
            }
            leido_ = true;
            for (QWidget* w : std::initializer_list<QWidget*>{
                     estacion_, nombre_, fecha_, hora_, banda_, frecuencia_, modo_, comentario_})
                w->setEnabled(true);
            ocupado(false);
            const auto& r = fila.valor();
            // No row has this id: the call sign and name given to the constructor stay, with the
            // UTC date and time set there.
            if (!r) return llenar({}, {}, {}, {});
            estacion_->setText(r->callsign);
            nombre_->setText(r->name);
            // Read as the logbook tab reads it. A text that does not read shows the current
            // UTC value; either way the stored text is written back unless the operator
            // changes the field.
            if (const QDate d = fecha_de(r->date); d.isValid()) fecha_->setDate(d);
            if (const QTime t = QTime::fromString(r->time, FORMATO_HORA); t.isValid())
                hora_->setTime(t);
            // These must come after setDate and setTime, whose change signals reset both. A stored
            // "5/3/2024" thus shows as 05/03/2024 but is written back as "5/3/2024" while the
            // field is left alone.
            fecha_guardada_ = r->date;
            hora_guardada_ = r->time;
            banda_->setEditText(r->band);
            frecuencia_->setText(r->frecuency);
            modo_->setEditText(r->mode.isEmpty() ? QString::fromUtf8(MODOS[0]) : r->mode);
            comentario_->setText(r->comment);
        });
}

// Called twice for a new contact, first with empty values and then with the last row, so each
// field is checked on its own: typing a comment early does not stop the band from being filled.
void QsoDialog::llenar(const QString& banda, const QString& frecuencia, const QString& comentario,
                       const QString& modo) {
    // What the operator has typed meanwhile stays.
    if (!banda_->lineEdit()->isModified()) banda_->setEditText(banda);
    if (!frecuencia_->isModified()) frecuencia_->setText(frecuencia);
    if (!modo_->lineEdit()->isModified())
        modo_->setEditText(modo.isEmpty() ? QString::fromUtf8(MODOS[0]) : modo);
    if (!comentario_->isModified()) comentario_->setText(comentario);
}

// An empty `estado` hides the line, so ocupado(false) both frees Accept and removes the last
// message.
void QsoDialog::ocupado(bool si, const QString& estado) {
    aceptar_->setEnabled(!si);
    estado_->setText(estado);
    estado_->setVisible(!estado.isEmpty());
}

// Replaces whatever frequency was there, then moves the focus to it so the operator can correct
// the suggestion.
void QsoDialog::elegir_banda() {
    frecuencia_->setText(frecuencia_de(banda_->currentText()));
    frecuencia_->setFocus();
}

Contacto QsoDialog::contacto() const {
    // The values go in by position, and comment comes before frequency and mode, unlike in the
    // form. All eight are strings, so the compiler would not notice a swap.
    return Contacto{estacion_->text().trimmed(),
                    nombre_->text().trimmed(),
                    fecha_guardada_.value_or(fecha_->date().toString(FORMATO_FECHA)),
                    hora_guardada_.value_or(hora_->time().toString(FORMATO_HORA)),
                    banda_->currentText().trimmed(),
                    comentario_->text().trimmed(),
                    frecuencia_->text().trimmed(),
                    modo_->currentText().trimmed()};
}

void QsoDialog::avisar(const QString& texto, QWidget* campo) {
    cuadros_.informar(this, L.LOGBOOK_TITLE, texto);
    campo->setFocus();
}

// Stops at the first field that fails, with a message and the focus on it. The contact is taken
// once, here, and passed along by value: what is saved is what was checked, even if the fields
// change during the lookup.
void QsoDialog::aceptar() {
    // A read or a save is under way.
    if (!aceptar_->isEnabled()) return;
    const Contacto c = contacto();
    // Counted after trimming: "EA1" with spaces around it is refused, "EA1A" passes.
    if (c.callsign.size() < 4) {
        avisar(L.NO_CALLSIGN, estacion_);
        return;
    }
    if (c.band.isEmpty()) {
        avisar(L.ENTER_BAND, banda_);
        return;
    }
    if (c.frecuency.isEmpty()) {
        avisar(L.ENTER_FRECUENCY, frecuencia_);
        return;
    }
    // An edited contact skips the lookup, which would find the contact itself under its own call
    // sign.
    if (id_) return seguir_guardando(c);
    ocupado(true, L.LIBRO_LEYENDO);
    hilos_->correr<bd::Resultado<std::optional<logbook::FilaExiste>>>(
        [callsign = c.callsign] { return logbook::existe(callsign); },
        [this, c](bd::Resultado<std::optional<logbook::FilaExiste>> previo) {
            // Accept is freed before any question, so answering no here or in seguir_guardando
            // leaves the dialog ready for another try.
            ocupado(false);
            // Without an answer from the lookup a duplicate cannot be ruled out, so nothing is
            // saved.
            if (!previo.ok()) {
                cuadros_.error(this, TITULO_ERROR,
                               lang::formato(L.LIBRO_NO_GUARDADO, previo.error().texto()));
                return;
            }
            if (const auto& e = previo.valor()) {
                const QStringList lineas = {
                    L.REGISTERED_CONTACT + e->callsign,
                    QString(),
                    L.MY_DLG_FECHA + QStringLiteral(": ") + e->date,
                    L.MY_DLG_TIME + QStringLiteral(": ") + e->time,
                    L.MY_DLG_BAND + QStringLiteral(": ") + e->band,
                    QString(),
                    QStringLiteral("¿ Desea continuar ?"),
                };
                if (!cuadros_.preguntar(this, L.LOGBOOK_TITLE, lineas.join(QLatin1Char('\n'))))
                    return;
            }
            seguir_guardando(c);
        });
}

// The last step for both new and edited contacts; the contact must already have passed the checks
// in aceptar.
void QsoDialog::seguir_guardando(const Contacto& c) {
    if (!cuadros_.preguntar(this, L.LOGBOOK_TITLE, L.QUESTION_SAVE)) return;
    ocupado(true, L.LIBRO_GUARDANDO);
    // The id and the contact are copied into the work function, so it touches neither the dialog
    // nor its fields while it runs on the worker. An id selects an update, no id an insert.
    hilos_->correr<bd::Resultado<void>>(
        [id = id_, c] { return id ? logbook::actualizar(*id, c) : logbook::insertar(c); },
        [this](const bd::Resultado<void>& escrito) {
            ocupado(false);
            if (!escrito.ok()) {
                // Nothing was written: the entry stays in the dialog for another try.
                cuadros_.error(this, TITULO_ERROR,
                               lang::formato(L.LIBRO_NO_GUARDADO, escrito.error().texto()));
                return;
            }
            // The one place in this code that accepts the dialog, so an accepted result tells the
            // caller the write succeeded.
            accept();
        });
}
