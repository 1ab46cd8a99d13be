/*
 * Lays out the chat page and the contests page, and turns APRS events into chat rows. Received
 * messages, acknowledgements, send results, link changes and contest failures all end in agregar,
 * which appends to the model and decides whether the view follows. Sending goes from the form
 * through enviar to the service in s_, whose result decides what is shown and whether the message
 * field is cleared. The clock also comes from s_, so the times in the rows follow whatever the
 * owner supplies.
 */
#include "ui/tabs/aprs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "lang/formato.h"
#include "ui/ayudas.h"
#include "ui/tabs/aprs_chat.h"

AprsTab::AprsTab(const lang::Textos& L_, Servicios servicios, QWidget* parent)
    : QWidget(parent), L(L_), s_(std::move(servicios)) {
    auto* capa = new QVBoxLayout(this);
    paginas = new QTabWidget;
    capa->addWidget(paginas);

    auto* caja = new QGroupBox(QStringLiteral("APRS Chat"));
    auto* columna = new QVBoxLayout(caja);
    modelo_ = new ChatModelo([this](qint64 n) { return lang::formato(L.APRS_RECORTADO, n); }, this);
    chat = new QListView;
    chat->setObjectName(QStringLiteral("chat"));
    chat->setModel(modelo_);
    chat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row one line high: appending never measures the rows already there.
    chat->setUniformItemSizes(true);
    chat->setWordWrap(false);
    chat->setTextElideMode(Qt::ElideNone);
    chat->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    columna->addWidget(chat, 1);
    // A single shot with no delay runs once control is back in the event loop, after the rows of
    // the current call have been added.
    bajar_ = new QTimer(this);
    bajar_->setSingleShot(true);
    bajar_->setInterval(0);
    connect(bajar_, &QTimer::timeout, chat, &QListView::scrollToBottom);

    auto* fila = new QHBoxLayout;
    auto* form = new QFormLayout;
    destino = mayusculas(new QLineEdit);
    aviso_destino = new QLabel(L.APRS_DESTINO_LARGO);
    aviso_destino->setObjectName(QStringLiteral("aviso_destino"));
    aviso_destino->setTextFormat(Qt::PlainText);
    aviso_destino->hide();
    auto* fila_destino = new QHBoxLayout;
    fila_destino->addWidget(destino, 1);
    fila_destino->addWidget(aviso_destino);
    form->addRow(L.APRS_INDICATIVO, fila_destino);
    mensaje = new QLineEdit;
    form->addRow(L.APRS_MENSAJE, mensaje);
    auto* tipos = new QHBoxLayout;
    confirma = new QRadioButton(L.APRS_R1);
    sin_confirma = new QRadioButton(L.APRS_R2);
    auto* grupo = new QButtonGroup(this);
    grupo->addButton(confirma);
    grupo->addButton(sin_confirma);
    // Messages go without asking for confirmation unless the operator picks the other button.
    sin_confirma->setChecked(true);
    tipos->addWidget(confirma);
    tipos->addWidget(sin_confirma);
    tipos->addStretch(1);
    form->addRow(L.APRS_TIPO_MSG, tipos);
    fila->addLayout(form, 1);
    boton = new QPushButton(L.APRS_BUTTON);
    fila->addWidget(boton);
    columna->addLayout(fila);
    paginas->addTab(caja, QStringLiteral("Chat"));

    concursos = new ConcursosWidget(L, s_.concursos);
    paginas->addTab(concursos, L.CONCURSOS);

    connect(boton, &QPushButton::clicked, this, [this] { enviar(); });
    connect(mensaje, &QLineEdit::returnPressed, this, [this] { enviar(); });
    connect(destino, &QLineEdit::textChanged, this, [this] {
        const bool largo = !destino_valido();
        aviso_destino->setVisible(largo);
        // The same warning is given to screen readers on the field itself, and removed once the
        // text fits.
        destino->setAccessibleDescription(largo ? QString(L.APRS_DESTINO_LARGO) : QString());
    });
}

// Surrounding spaces do not count: "EA1ABC-12" has exactly 9 characters and passes, one more
// fails. An empty text passes too, so enviar checks for that separately.
bool AprsTab::destino_valido() const {
    return destino->text().trimmed().size() <= LARGO_DESTINO;
}

QString AprsTab::hora() const {
    return s_.ahora().toString(QStringLiteral("HH:mm"));
}

void AprsTab::agregar(const QString& texto) {
    // Scrolling lays out every row, so it is done once a turn of the loop, for all the
    // rows added meanwhile; an operator who scrolled up stays where he is.
    if (!bajar_->isActive()) {
        QScrollBar* barra = chat->verticalScrollBar();
        // Checked before the row goes in, because a new row can raise the maximum and a view at
        // the bottom would no longer look so.
        if (barra->value() == barra->maximum()) bajar_->start();
    }
    modelo_->agregar(texto);
}

QStringList AprsTab::entradas() const {
    return modelo_->filas();
}

void AprsTab::recibido(const QString& from_call, const QString& destino_, const QString& mensaje_) {
    // This form of arg fills all four places in one pass, so a "%2" inside a received message
    // stays as it is.
    agregar(QStringLiteral("De\t %1 \u2192 %2\t HORA\t %3> %4")
                .arg(from_call, destino_, hora(), mensaje_));
}

void AprsTab::ack(const QString& from_call) {
    agregar(QStringLiteral("De\t %1\t ===> Recibido!").arg(from_call));
}

void AprsTab::enviado(const QString& destino_, const QString& texto, bool ok) {
    agregar(QStringLiteral("Para\t %1\t HORA\t %2> %3").arg(destino_, hora(), texto) +
            (ok ? QString() : QString(L.APRS_NO_ENVIADO)));
}

// Zero or less adds no row.
void AprsTab::omitidos(int n) {
    if (n > 0) agregar(lang::formato(L.APRS_OMITIDOS, n));
}

// An empty `motivo` means there is nothing to report: no row is added and the result is empty.
// Otherwise `anotado` picks which of the two texts is used, and the same text goes to the chat and
// to the caller.
QString AprsTab::fallo_concurso(const ev::qso_concurso& e) {
    if (e.motivo.isEmpty()) return {};
    QString texto = lang::formato(e.anotado ? L.CONCURSO_QSO_FALLIDO : L.CONCURSO_SIN_DECIDIR,
                                  e.registro.callsign, e.motivo);
    agregar(texto);
    return texto;
}

void AprsTab::enviar() {
    // The addressee is trimmed as in destino_valido, so the text measured is the text sent; the
    // message goes exactly as typed.
    const QString a = destino->text().trimmed();
    const QString texto = mensaje->text();
    if (a.isEmpty() || texto.isEmpty()) return;
    // APRS cuts nothing for us: a longer addressee reaches nobody.
    if (!destino_valido()) {
        aviso_destino->show();
        destino->setFocus();
        return;
    }
    // Each outcome handles the field and the chat differently: a pending message must not be added
    // here, or it would appear twice once its result arrives.
    switch (s_.enviar(a, texto, confirma->isChecked())) {
        case aprs::Envio::enviado:
            enviado(a, texto, true);
            mensaje->clear();
            break;
        case aprs::Envio::fallido:
            // What could not be written stays in the field to be sent again.
            enviado(a, texto, false);
            break;
        case aprs::Envio::pendiente:
            // Its entry comes with the outcome (aprs_enviado).
            mensaje->clear();
            break;
    }
}

void AprsTab::conexion(bool conectado) {
    agregar(conectado ? L.APRS_ENLAZADO : L.APRS_CAIDO);
}
