#include "ui/tabs/aprs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "core/concursos/concursos.h"
#include "ui/ayudas.h"

AprsTab::AprsTab(const lang::Textos& L_, Servicios servicios, QWidget* parent)
    : QWidget(parent), L(L_), s_(std::move(servicios)) {
    auto* capa = new QVBoxLayout(this);
    paginas = new QTabWidget;
    capa->addWidget(paginas);

    auto* caja = new QGroupBox(QStringLiteral("APRS Chat"));
    auto* columna = new QVBoxLayout(caja);
    chat = new QPlainTextEdit;
    chat->setReadOnly(true);
    chat->setObjectName(QStringLiteral("chat"));
    columna->addWidget(chat, 1);

    auto* fila = new QHBoxLayout;
    auto* form = new QFormLayout;
    destino = mayusculas(new QLineEdit);
    form->addRow(L.APRS_INDICATIVO, destino);
    mensaje = new QLineEdit;
    form->addRow(L.APRS_MENSAJE, mensaje);
    auto* tipos = new QHBoxLayout;
    confirma = new QRadioButton(L.APRS_R1);
    sin_confirma = new QRadioButton(L.APRS_R2);
    auto* grupo = new QButtonGroup(this);
    grupo->addButton(confirma);
    grupo->addButton(sin_confirma);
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
}

QString AprsTab::hora() const {
    return s_.ahora().toString(QStringLiteral("HH:mm"));
}

void AprsTab::agregar(const QString& texto) {
    chat->appendPlainText(texto);
}

void AprsTab::recibido(const QString& from_call, const QString& destino_,
                       const QString& mensaje_) {
    agregar(QStringLiteral("De\t %1 \u2192 %2\t HORA\t %3> %4")
                .arg(from_call, destino_, hora(), mensaje_));
}

void AprsTab::ack(const QString& from_call) {
    agregar(QStringLiteral("De\t %1\t ===> Recibido!").arg(from_call));
}

bool AprsTab::enviado(const QString& destino_, const QString& texto, bool ok) {
    agregar(QStringLiteral("Para\t %1\t HORA\t %2> %3").arg(destino_, hora(), texto) +
            (ok ? QString() : QString(L.APRS_NO_ENVIADO)));
    return ok;
}

void AprsTab::enviar() {
    const QString a = destino->text().trimmed();
    const QString texto = mensaje->text();
    if (a.isEmpty() || texto.isEmpty()) return;
    // What could not be written stays in the field to be sent again.
    if (enviado(a, texto, s_.enviar(a, texto, confirma->isChecked()))) mensaje->clear();
}

void AprsTab::responder(const QString& destino_, const QString& texto) {
    enviado(destino_, texto, s_.enviar(destino_, texto, false));
}

void AprsTab::responder_concurso(const QString& from_call, const QString& destino_,
                                 const QString& mensaje_) {
    const auto r = concursos::procesar(from_call, destino_, mensaje_, s_.my_call());
    if (!r.ok()) {
        std::fprintf(stderr, "Contest responder: %s\n", qPrintable(r.error().texto()));
        return;
    }
    if (!r.valor()) return;
    const concursos::Respuesta& respuesta = *r.valor();
    responder(from_call, respuesta.texto);
    if (!respuesta.registro) return;
    concursos->cargar();
    // Either way the contact stays in the contest; only the logbook copy is missing.
    const bool lanzado = s_.lanzar([registro = *respuesta.registro, emitir = s_.emitir] {
        const auto hecho = concursos::registrar(registro);
        if (!hecho.ok()) {
            std::fprintf(stderr, "Contest contact not logged: %s\n",
                         qPrintable(hecho.error().texto()));
            return;
        }
        emitir(ev::qso_concurso{hecho.valor()});
    });
    if (!lanzado) std::fprintf(stderr, "Contest contact not logged: no worker could start\n");
}

void AprsTab::conexion(bool conectado) {
    agregar(conectado ? L.APRS_ENLAZADO : L.APRS_CAIDO);
}
