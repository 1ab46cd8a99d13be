/*
 * Lists the cluster's spots, opens one in a dialog and sends new ones. mostrar rebuilds the rows
 * when the data differ, refills the room and day filters through opciones and then runs filtrar,
 * which hides rows instead of removing them. A row carries its index into datos, so the table and
 * datos must be replaced together. publicar checks the connection, runs the dialog and leaves the
 * sending to en_thread; the outcome travels as an event, and publicacion turns an HTTP status into
 * a message box.
 */
#include "ui/tabs/orvane.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/config.h"
#include "core/servicios/servicios.h"
#include "ui/ayudas.h"
#include "ui/filas_vistas.h"
#include "ui/tabs/anchos.h"
#include "ui/tabs/cluster_dialog.h"

namespace {

// Runs of white space, line breaks included, as one space; none at the ends.
QString una_linea(const QString& texto) {
    return texto.simplified();
}

// The DD/MM at the start of the date. filtrar cuts the date column in the same way, and the two
// must agree for a day to match.
QString dia(const Spot& s) {
    return s.fecha.left(5);
}

}  // namespace

// conectado, en_thread and abrir_url stay empty here; publicar calls the first two without testing
// them, so they must be filled in before the tab is used.
OrvaneTab::Servicios OrvaneTab::servicios_qt() {
    Servicios s;
    s.cuadros = cuadros_qt();
    s.ejecutar = [](QDialog& d) { return d.exec() == QDialog::Accepted; };
    s.ahora_utc = [] { return QDateTime::currentDateTimeUtc(); };
    return s;
}

OrvaneTab::OrvaneTab(Config& cfg, const lang::Textos& L_, Servicios servicios, QWidget* parent)
    : QWidget(parent), cfg_(cfg), L(L_), s_(std::move(servicios)) {
    auto* capa = new QVBoxLayout(this);
    auto* caja = new QGroupBox(L.TXT_ORVANE);
    capa->addWidget(caja);
    auto* columna = new QVBoxLayout(caja);

    auto* filtros = new QHBoxLayout;
    f_call = mayusculas(new QLineEdit);
    f_call->setClearButtonEnabled(true);
    f_sala = new QComboBox;
    f_fecha = new QComboBox;
    // This entry has no data, which filtrar reads as no restriction on that column.
    for (QComboBox* c : {f_sala, f_fecha}) c->addItem(L.FILTRO_TODAS);
    filtros->addWidget(new QLabel(L.STRING_CALL));
    filtros->addWidget(f_call, 1);
    filtros->addWidget(new QLabel(L.STRING_SLOT));
    filtros->addWidget(f_sala, 1);
    filtros->addWidget(new QLabel(L.STRING_DATE));
    filtros->addWidget(f_fecha, 1);
    filtros->addStretch(1);
    boton_publicar = new QPushButton(L.TXT_PUB_SPOTS);
    filtros->addWidget(boton_publicar);
    columna->addLayout(filtros);

    tabla = new QTreeWidget;
    tabla->setObjectName(QStringLiteral("orvane"));
    tabla->setRootIsDecorated(false);
    tabla->setUniformRowHeights(true);
    tabla->setHeaderLabels({L.STRING_CALL, L.STRING_MESSAGE, L.STRING_DATE, L.STRING_SLOT});
    poner_anchos(tabla, cfg_, {110, 300, 110});
    columna->addWidget(tabla, 1);

    // Connected once the table exists and the first entries are in, because filtrar walks the
    // table.
    connect(f_call, &QLineEdit::textChanged, this, [this] { filtrar(); });
    connect(f_sala, &QComboBox::currentIndexChanged, this, [this] { filtrar(); });
    connect(f_fecha, &QComboBox::currentIndexChanged, this, [this] { filtrar(); });
    connect(tabla, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) { ver(i); });
    // The mouse acts on the row as drawn: a poll may have rebuilt the list since.
    (new FilasVistas(tabla))->al_doble_clic([this](const QStringList& f) { ver_como_se_vio(f); });
    connect(boton_publicar, &QPushButton::clicked, this, [this] { publicar(); });
}

void OrvaneTab::mostrar(const std::vector<Spot>& clusters) {
    // A poll that brings the same spots leaves the selection and the scroll position as they were.
    if (clusters == datos) return;
    datos = clusters;
    tabla->clear();
    QStringList salas, dias;
    for (std::size_t i = 0; i < datos.size(); ++i) {
        const Spot& s = datos[i];
        auto* fila =
            new QTreeWidgetItem(tabla, {s.callsign, una_linea(s.actividad), s.fecha, s.lugar});
        // Lets ver find the full spot, since the row shows its text flattened to one line.
        fila->setData(0, Qt::UserRole, qulonglong(i));
        salas << s.lugar;
        dias << dia(s);
    }
    opciones(f_sala, salas);
    // DD/MM by month, then day.
    opciones(f_fecha, dias, [](const QString& d) { return d.mid(3, 2) + d.left(2); });
    // Needed because opciones blocks the signals of the filters, so nothing else would apply them
    // to the new rows.
    filtrar();
}

void OrvaneTab::opciones(QComboBox* combo, const QStringList& valores,
                         const std::function<QString(const QString&)>& orden) {
    // Read before the list is cleared. It is invalid for "All", the entry without data.
    const QVariant elegido = combo->currentData();
    // Otherwise clearing and refilling would run filtrar with the filter half filled.
    const QSignalBlocker silencio(combo);
    // The set drops duplicates but has no order, hence the sort below.
    QStringList unicos = QSet<QString>(valores.begin(), valores.end()).values();
    unicos.removeAll(QString());
    std::sort(unicos.begin(), unicos.end(), [&](const QString& a, const QString& b) {
        if (orden) {
            // With the key for days, "24/05" becomes "0524" and "30/04" becomes "0430", so 30/04
            // comes first.
            const QString ka = orden(a), kb = orden(b);
            if (ka != kb) return ka < kb;
        }
        return a < b;
    });
    combo->clear();
    combo->addItem(L.FILTRO_TODAS);
    for (const QString& v : unicos) combo->addItem(v, v);
    // findData gives -1 when the chosen value has gone, and max turns that into 0, the "All"
    // entry.
    const int i = elegido.isValid() ? combo->findData(elegido) : -1;
    combo->setCurrentIndex(std::max(i, 0));
}

void OrvaneTab::filtrar() {
    // An empty text is contained in any callsign, so an empty box restricts nothing.
    const QString call = f_call->text().trimmed().toUpper();
    const QVariant sala = f_sala->currentData();
    const QVariant fecha = f_fecha->currentData();
    for (int i = 0; i < tabla->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fila = tabla->topLevelItem(i);
        const bool ver = fila->text(0).toUpper().contains(call) &&
                         (!sala.isValid() || fila->text(3) == sala.toString()) &&
                         (!fecha.isValid() || fila->text(2).left(5) == fecha.toString());
        fila->setHidden(!ver);
    }
}

void OrvaneTab::ver(QTreeWidgetItem* item) {
    if (!item) return;
    const auto i = item->data(0, Qt::UserRole).toULongLong();
    if (i < datos.size()) abrir(datos[i]);
}

// Builds the four texts just as mostrar does, so a change to the columns must be made in both
// places. Of two spots that look alike the first is opened; if the spot has gone, nothing happens.
void OrvaneTab::ver_como_se_vio(const QStringList& fila) {
    for (const Spot& s : datos) {
        if (QStringList{s.callsign, una_linea(s.actividad), s.fecha, s.lugar} == fila) {
            abrir(s);
            return;
        }
    }
}

void OrvaneTab::abrir(const Spot& s) {
    ClusterDialog d(this, L.MY_DLG_CLUSTER, L, s.callsign, s, s_.cuadros, s_.ahora_utc(),
                    s_.abrir_url);
    // The dialog is a local variable, so ejecutar must not return before it has closed.
    s_.ejecutar(d);
}

void OrvaneTab::publicar() {
    if (!s_.conectado()) return;
    ClusterDialog d(this, L.TXT_TELEGRAM, L, cfg_.get(&Ajustes::my_call), std::nullopt, s_.cuadros,
                    s_.ahora_utc(), s_.abrir_url);
    // A cancelled dialog, or an accepted one without data to send, ends here.
    if (!s_.ejecutar(d) || !d.datos_api) return;
    // The data are copied into the closure, because the dialog that holds them goes away when this
    // method returns.
    s_.en_thread([datos = *d.datos_api] {
        return Evento(ev::publicacion{servicios::publicar_actividad(datos)});
    });
}

void OrvaneTab::publicacion(std::optional<int> status) {
    // An empty status equals neither number and so ends in the connection error, like any other
    // status.
    if (status == 200) {
        s_.cuadros.informar(this, L.MSG_SENT, L.MSG_SEND_OK);
    } else if (status == 301) {
        s_.cuadros.error(this, QStringLiteral("Error"), L.MSG_BANEADO);
    } else {
        s_.cuadros.error(this, QStringLiteral("Error"), L.MSG_ERROR_CONECT);
    }
}
