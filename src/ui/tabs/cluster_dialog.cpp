/*
 * Builds one dialog for two uses, chosen by whether `datos` holds a spot. The fields are the same
 * in both, read-only for a received spot, but only the form gets date and time editors. Accepting
 * the form runs ok(), which checks the text, asks for confirmation, fills `datos_api` and then
 * accepts, so a caller reads it after an accepted result. Nothing is sent from here.
 */
#include "ui/tabs/cluster_dialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>

#include "core/core.h"
#include "ui/ayudas.h"

namespace {

QLineEdit* solo_lectura(const QString& texto) {
    auto* campo = new QLineEdit(texto);
    // Read-only instead of disabled, so the text can still be selected and copied.
    campo->setReadOnly(true);
    return campo;
}

}  // namespace

QString ClusterDialog::publicado(const QString& created_at) {
    static const QRegularExpression forma(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{1,6})$)"));
    // Works on a copy because remove() changes the string in place. The fraction is required, one
    // to six digits, so "2024-02-01T10:00:00Z" does not match and comes back unchanged.
    const auto m = forma.match(QString(created_at).remove(u'Z'));
    if (!m.hasMatch()) return created_at;
    const QDate dia(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime hora(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only how many digits there are, so a day such as 2024-02-31 gets this far
    // and is caught here. The seconds serve this check alone, as the output stops at the minutes.
    if (!dia.isValid() || !hora.isValid()) return created_at;
    return dia.toString(QStringLiteral("dd/MM/yyyy")) + u' ' +
           hora.toString(QStringLiteral("HH:mm"));
}

ClusterDialog::ClusterDialog(QWidget* parent, const QString& titulo, const lang::Textos& L_,
                             const QString& callsign, std::optional<Spot> datos, Cuadros cuadros,
                             const QDateTime& ahora,
                             const std::function<void(const QString&)>& abrir_url)
    : QDialog(parent), L(L_), cuadros_(std::move(cuadros)) {
    setWindowTitle(titulo);
    const bool viendo = datos.has_value();
    auto* form = new QFormLayout(this);
    estacion = solo_lectura(viendo ? datos->callsign : callsign);
    form->addRow(L.MY_DLG_ESTATION, estacion);
    if (viendo) {
        fecha_texto = solo_lectura(datos->fecha);
        form->addRow(L.MY_DLG_FECHA, fecha_texto);
    } else {
        // ok() formats just the digits in the editors, without a zone, so they have to start in
        // UTC. Seconds are dropped: 14:05:37 starts as 14:05.
        const QDateTime t = ahora.toUTC();
        auto* fila = new QHBoxLayout;
        fecha = new QDateEdit(t.date());
        fecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        fecha->setCalendarPopup(true);
        hora = new QTimeEdit(QTime(t.time().hour(), t.time().minute()));
        hora->setDisplayFormat(QStringLiteral("HH:mm"));
        fila->addWidget(fecha, 1);
        fila->addWidget(new QLabel(L.CANAL_TIME));
        fila->addWidget(hora, 1);
        form->addRow(L.MY_DLG_FECHA, fila);
    }
    plataforma = new QLineEdit(viendo ? datos->tipo_lugar : QString());
    plataforma->setReadOnly(viendo);
    form->addRow(L.MY_DLG_PLATAFORMA, plataforma);
    sala = new QLineEdit(viendo ? datos->lugar : QString());
    sala->setReadOnly(viendo);
    form->addRow(L.MY_DLG_ROOM, sala);
    comentario = new QPlainTextEdit(viendo ? datos->actividad : QString());
    comentario->setReadOnly(viendo);
    form->addRow(L.MY_DLG_COMMENT, comentario);
    // Empty in the form, since a new spot has no publication time yet.
    publicado_el = solo_lectura(viendo ? publicado(datos->created_at) : QString());
    form->addRow(L.MY_DLG_PUBLIC, publicado_el);

    // A spot only viewed is left as it came, whichever button closes it.
    form->addRow(aceptar_cancelar(this, L, [this, viendo] { viendo ? reject() : ok(); }));

    auto* logo = new QPushButton;
    logo->setObjectName(QStringLiteral("logo_orvane"));
    logo->setAccessibleName(L.A11Y_WEB_ORVANE);
    const QPixmap imagen(core::resource_path(QStringLiteral("DATA/orvane.png")));
    logo->setIcon(QIcon(imagen));
    logo->setIconSize(imagen.size());
    logo->setFlat(true);
    logo->setCursor(Qt::PointingHandCursor);
    // Captured by value, since the reference may be bound to the default argument, a temporary
    // gone long before the click. The test is needed because calling an empty std::function
    // throws.
    connect(logo, &QPushButton::clicked, this, [abrir_url] {
        if (abrir_url) abrir_url(servicios::pagina_orvane());
    });
    form->addRow(logo);
}

// Only for the form: `fecha` and `hora` are null while viewing, which is why the button handler
// calls reject() there.
void ClusterDialog::ok() {
    const QString actividad = comentario->toPlainText().trimmed();
    if (plataforma->text().trimmed().isEmpty() || sala->text().trimmed().isEmpty()) {
        cuadros_.error(this, L.CANAL_TITLE, L.CANAL_NO_LUGAR);
        return;
    }
    if (actividad.isEmpty()) {
        cuadros_.error(this, L.CANAL_TITLE, L.CANAL_NO_ACTITY);
        comentario->setFocus();
        return;
    }
    // Declining closes the dialog as rejected with `datos_api` still empty, whereas the failed
    // checks above keep it open for correction.
    if (!cuadros_.preguntar(this, L.CANAL_TITLE, L.MSG_PUBLICAR)) {
        reject();
        return;
    }
    // The values go in by position, so their order matters. The room is sent in upper case; the
    // station goes as shown.
    datos_api = servicios::Actividad{fecha->date().toString(QStringLiteral("dd/MM/yyyy")),
                                     hora->time().toString(QStringLiteral("HH:mm")),
                                     sala->text().trimmed().toUpper(),
                                     plataforma->text().trimmed(),
                                     actividad,
                                     estacion->text()};
    accept();
}
