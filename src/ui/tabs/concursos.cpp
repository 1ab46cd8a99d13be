/*
 * Keeps two lists in step with the store: the contests, and the phrases of the current contest. A
 * change goes through a modal dialog or quitar(), and the list is then read again with cargar() or
 * cargar_consignas() instead of being patched. Reads run through `hilos_` and carry a number, so
 * an answer overtaken by a newer read is dropped. The maps `datos` and `consignas` are filled
 * together with the rows; a row's id leads to the values an edit dialog starts from.
 */
#include "ui/tabs/concursos.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "lang/formato.h"
#include "ui/tabs/concurso_dialog.h"
#include "ui/tabs/consigna_dialog.h"

namespace {

// A list beside a column of Add, Edit and Remove, in a titled box.
QGroupBox* grupo(const QString& titulo, QTreeWidget* lista, const lang::Textos& L,
                 const std::array<std::function<void()>, 3>& acciones) {
    auto* caja = new QGroupBox(titulo);
    auto* fila = new QHBoxLayout(caja);
    fila->addWidget(lista, 1);
    auto* botones = new QVBoxLayout;
    // Matched by index with `acciones`, so callers must pass add, edit and remove in this order.
    const QString textos[] = {L.BTN_LOG_ADD, L.BTN_LOG_EDIT, L.BTN_LOG_DEL};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(textos[i]);
        // With the box as context, the connection ends when the box is destroyed.
        QObject::connect(b, &QPushButton::clicked, caja, acciones[i]);
        botones->addWidget(b);
    }
    botones->addStretch(1);
    fila->addLayout(botones);
    return caja;
}

}  // namespace

ConcursosWidget::Servicios ConcursosWidget::servicios_qt() {
    return {cuadros_qt(), [](QDialog& d) { return d.exec() == QDialog::Accepted; },
            [] { return QDateTime::currentDateTimeUtc(); }};
}

// `lanzar_` is resolved before `hilos_`, which is built from it; the member order in the class
// guarantees that. It is also kept so that the dialogs start their saves the same way as this
// panel.
ConcursosWidget::ConcursosWidget(const lang::Textos& L_, Servicios servicios, QWidget* parent,
                                 HilosLibro::Lanzar lanzar)
    : QWidget(parent),
      L(L_),
      s_(std::move(servicios)),
      lanzar_(lanzar ? std::move(lanzar) : HilosLibro::lanzar_qt()),
      hilos_(new HilosLibro(lanzar_, this)),
      estado_(new QLabel) {
    tabla = crear_tabla({L.CONCURSO_NOMBRE, L.CONCURSO_ACTIVO, L.CONCURSO_INICIO, L.CONCURSO_FIN,
                         L.CONCURSO_CONTACTOS});
    tabla->setColumnWidth(0, 200);
    tabla_consignas =
        crear_tabla({L.CONSIGNA_FRASE, L.CONSIGNA_RESPUESTA, L.CONSIGNA_COINCIDENCIA});
    tabla_consignas->setColumnWidth(0, 200);
    tabla_consignas->setColumnWidth(1, 300);

    estado_->setObjectName(QStringLiteral("estado_concursos"));
    estado_->setTextFormat(Qt::PlainText);
    estado_->setWordWrap(true);
    estado_->hide();

    auto* columna = new QVBoxLayout(this);
    columna->addWidget(estado_);
    columna->addWidget(
        grupo(L.CONCURSOS, tabla, L,
              {[this] { agregar(); }, [this] { editar(); }, [this] { eliminar(); }}));
    columna->addWidget(grupo(L.CONSIGNAS, tabla_consignas, L,
                             {[this] { agregar_consigna(); }, [this] { editar_consigna(); },
                              [this] { eliminar_consigna(); }}));

    // Moving to another contest, by mouse or keyboard, reloads the phrases. cargar() silences this
    // signal while it rebuilds the table.
    connect(tabla, &QTreeWidget::currentItemChanged, this, [this] { cargar_consignas(); });
    connect(tabla, &QTreeWidget::itemDoubleClicked, this, [this] { editar(); });
    connect(tabla_consignas, &QTreeWidget::itemDoubleClicked, this, [this] { editar_consigna(); });
    // Last, because the answer fills both tables and they must exist by then, however soon it
    // comes.
    cargar();
}

QTreeWidget* ConcursosWidget::crear_tabla(const QStringList& columnas) {
    auto* t = new QTreeWidget;
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHeaderLabels(columnas);
    return t;
}

std::optional<qint64> ConcursosWidget::seleccionado(const QTreeWidget* t) {
    const QTreeWidgetItem* fila = t->currentItem();
    if (!fila) return std::nullopt;
    // The id sits in column 0 under UserRole. Both loaders set it on each row they add; a row
    // without it would read as id 0.
    return fila->data(0, Qt::UserRole).toLongLong();
}

// A null pointer means success, which lets callers pass the outcome of a read or a change in one
// expression.
bool ConcursosWidget::sin_error(const bd::Error* error, const QString& formato) {
    if (!error) return true;
    s_.cuadros.error(this, QStringLiteral("Error"), lang::formato(formato, error->texto()));
    return false;
}

void ConcursosWidget::estado(const QString& texto) {
    estado_->setText(texto);
    // An empty text hides the line, so it takes no room when there is nothing to tell.
    estado_->setVisible(!texto.isEmpty());
}

void ConcursosWidget::cargar(std::optional<qint64> id_concurso) {
    // Taken when the read is asked for: rebuilding the table later destroys the row that holds the
    // current id.
    const std::optional<qint64> objetivo = id_concurso ? id_concurso : seleccionado(tabla);
    // The first read gets 1. If a second starts before it answers, `lectura_` is 2, and answer 1
    // is dropped without touching the table or the status line.
    const int lectura = ++lectura_;
    estado(L.CONCURSOS_LEYENDO);
    const bool empezada = hilos_->correr<bd::Resultado<QList<concursos::Concurso>>>(
        [] { return concursos::concursos(); },
        [this, lectura, objetivo](const bd::Resultado<QList<concursos::Concurso>>& r) {
            if (lectura != lectura_) return;
            if (!r.ok()) {
                // What was shown stays and the line above the lists says why; the box comes
                // once, not at every reload a contest contact asks for while the file is held.
                estado(lang::formato(L.CONCURSOS_NO_LEIDOS, r.error().texto()));
                if (!lectura_fallida_) sin_error(&r.error(), L.CONCURSOS_NO_LEIDOS);
                lectura_fallida_ = true;
                return;
            }
            // A good read rearms the error box, so the next failure after it is shown in a box
            // again.
            lectura_fallida_ = false;
            estado({});
            // clear() and setCurrentItem() would each fire currentItemChanged and start phrase
            // reads against a half-built table. With the signals held back, cargar_consignas() is
            // called once at the end.
            const QSignalBlocker silencio(tabla);
            datos.clear();
            tabla->clear();
            QTreeWidgetItem* elegida = nullptr;
            for (const concursos::Concurso& c : r.valor()) {
                datos.insert(c.id, c);
                // With a quota of 50 and 12 contacts the cell reads "12/50"; with quota 0, which
                // means no limit, just "12".
                const QString contactos = c.cupo != 0
                                              ? QStringLiteral("%1/%2").arg(c.contactos).arg(c.cupo)
                                              : QString::number(c.contactos);
                auto* fila = new QTreeWidgetItem(
                    tabla, {c.nombre, c.activo ? QStringLiteral("\u2714") : QString(), c.inicio,
                            c.fin, contactos});
                fila->setData(0, Qt::UserRole, c.id);
                if (objetivo && c.id == *objetivo) elegida = fila;
            }
            // The wanted contest may be gone, so the first row takes over. With no rows `elegida`
            // stays null, nothing is current and the phrase list ends up empty.
            if (!elegida && tabla->topLevelItemCount() > 0) elegida = tabla->topLevelItem(0);
            tabla->setCurrentItem(elegida);
            cargar_consignas();
        });
    if (!empezada) no_empezada(L.CONCURSOS_NO_LEIDOS);
}

// No worker took the job (the program is closing): the line says so instead of waiting.
void ConcursosWidget::no_empezada(const QString& formato) {
    estado(lang::formato(formato, QString(L.TRABAJO_NO_INICIADO)));
}

void ConcursosWidget::cargar_consignas() {
    // Read before clear() below, which drops the current row.
    const std::optional<qint64> seleccion = seleccionado(tabla_consignas);
    // Raised even if no contest is selected and the function returns early; otherwise a pending
    // answer for the previous contest could still fill the emptied list.
    const int lectura = ++lectura_consignas_;
    // Emptied at once and not when the answer comes, so phrases of one contest are never shown or
    // edited under another while the read runs.
    consignas.clear();
    tabla_consignas->clear();
    const std::optional<qint64> id = seleccionado(tabla);
    if (!id) return;
    const bool empezada = hilos_->correr<bd::Resultado<QList<concursos::Consigna>>>(
        [id = *id] { return concursos::consignas(id); },
        [this, lectura, seleccion](const bd::Resultado<QList<concursos::Consigna>>& r) {
            if (lectura != lectura_consignas_) return;
            if (!sin_error(r.ok() ? nullptr : &r.error(), L.CONCURSOS_NO_LEIDOS)) return;
            for (const concursos::Consigna& c : r.valor()) {
                consignas.insert(c.id, c);
                auto* fila = new QTreeWidgetItem(
                    tabla_consignas,
                    {c.frase, c.respuesta, c.exacta ? L.CONSIGNA_EXACTA : L.CONSIGNA_CONTIENE});
                fila->setData(0, Qt::UserRole, c.id);
                // Restores the phrase selected before the reload; if its id is not among the new
                // rows, nothing is restored.
                if (seleccion && c.id == *seleccion) tabla_consignas->setCurrentItem(fila);
            }
        });
    if (!empezada) no_empezada(L.CONCURSOS_NO_LEIDOS);
}

void ConcursosWidget::quitar(std::function<bd::Resultado<void>()> quitar,
                             std::function<void()> despues) {
    if (!hilos_->correr<bd::Resultado<void>>(
            std::move(quitar), [this, despues = std::move(despues)](const bd::Resultado<void>& r) {
                // `despues` runs after a failure too, once the box is closed, so the list shows
                // what the store holds whichever way the removal went.
                sin_error(r.ok() ? nullptr : &r.error(), L.CONCURSOS_NO_GUARDADO);
                despues();
            }))
        no_empezada(L.CONCURSOS_NO_GUARDADO);
}

bool ConcursosWidget::confirmar(const QString& texto) {
    return s_.cuadros.preguntar(this, L.CONCURSOS, texto);
}

void ConcursosWidget::agregar() {
    ConcursoDialog d(this, L, std::nullopt, s_.cuadros, s_.ahora_utc(), lanzar_);
    // On acceptance the dialog's `id_concurso` holds the new id, so the reload selects the contest
    // just added.
    if (s_.ejecutar(d)) cargar(d.id_concurso);
}

void ConcursosWidget::editar() {
    const auto id = seleccionado(tabla);
    // The dialog starts from the values of the last read kept in `datos`, so an id missing from
    // the map has nothing to edit.
    if (!id || !datos.contains(*id)) return;
    ConcursoDialog d(this, L, datos.value(*id), s_.cuadros, s_.ahora_utc(), lanzar_);
    if (s_.ejecutar(d)) cargar();
}

void ConcursosWidget::eliminar() {
    const auto id = seleccionado(tabla);
    if (!id || !confirmar(L.QUESTION_DEL_CONCURSO)) return;
    // The id was taken before the question, so the removal concerns the contest selected then.
    // When the reload starts the removed row is still current: for id 7 it looks for 7, does not
    // find it and falls back to the first row.
    quitar([id = *id] { return concursos::eliminar_concurso(id); }, [this] { cargar(); });
}

void ConcursosWidget::agregar_consigna() {
    // A phrase belongs to a contest, so without a selected one there is nothing to add it to.
    const auto id = seleccionado(tabla);
    if (!id) return;
    ConsignaDialog d(this, L, *id, std::nullopt, s_.cuadros, lanzar_);
    if (s_.ejecutar(d)) cargar_consignas();
}

void ConcursosWidget::editar_consigna() {
    const auto id = seleccionado(tabla);
    const auto frase = seleccionado(tabla_consignas);
    // While the phrases are being read the list is empty, so this does nothing until the answer
    // has arrived.
    if (!id || !frase || !consignas.contains(*frase)) return;
    ConsignaDialog d(this, L, *id, consignas.value(*frase), s_.cuadros, lanzar_);
    if (s_.ejecutar(d)) cargar_consignas();
}

void ConcursosWidget::eliminar_consigna() {
    const auto frase = seleccionado(tabla_consignas);
    if (!frase || !confirmar(L.QUESTION_DEL_CONSIGNA)) return;
    // The phrase id is enough for the store, and only the phrase list is read again.
    quitar([id = *frase] { return concursos::eliminar_consigna(id); },
           [this] { cargar_consignas(); });
}
