#pragma once
// The contests panel: the contests with their contact counters and, below, the phrases of
// the selected one, each list with Add, Edit and Remove. Everything it shows is read back
// from the store after each change. Store work runs on workers: a file held by another
// program costs the operator a wait (the panel says so), never a frozen window.
#include <QDateTime>
#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/concursos/concursos.h"
#include "lang/textos.h"
#include "ui/cuadros.h"
#include "ui/tabs/logbook_hilos.h"

class QDialog;
class QLabel;
class QTreeWidget;

class ConcursosWidget : public QWidget {
    Q_OBJECT
public:
    struct Servicios {
        Cuadros cuadros;
        // Runs a dialog modally; true when it ended accepted.
        std::function<bool(QDialog&)> ejecutar;
        // The current UTC time, for the limits a new contest shows.
        std::function<QDateTime()> ahora_utc;
    };
    // The real boxes, modal loop and clock.
    static Servicios servicios_qt();

    // `lanzar` starts store work; empty: the process's background jobs.
    ConcursosWidget(const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr,
                    HilosLibro::Lanzar lanzar = {});

    // Reloads the contests and selects `id_concurso`, else keeps the selection.
    void cargar(std::optional<qint64> id_concurso = std::nullopt);
    void cargar_consignas();
    bool confirmar(const QString& texto);
    // A read or a change is under way.
    bool ocupado() const { return hilos_->pendientes() > 0; }

    void agregar();
    void editar();
    void eliminar();
    void agregar_consigna();
    void editar_consigna();
    void eliminar_consigna();

    // The id kept in the current row of `t`, or nothing.
    static std::optional<qint64> seleccionado(const QTreeWidget* t);

    QMap<qint64, concursos::Concurso> datos;
    QMap<qint64, concursos::Consigna> consignas;
    QTreeWidget* tabla;
    QTreeWidget* tabla_consignas;

private:
    static QTreeWidget* crear_tabla(const QStringList& columnas);
    // Reports a store failure, in `formato`; true when there was none.
    bool sin_error(const bd::Error* error, const QString& formato);
    void estado(const QString& texto);
    void no_empezada(const QString& formato);
    // Removes through the store, then shows the panel as stored.
    void quitar(std::function<bd::Resultado<void>()> quitar, std::function<void()> despues);

    const lang::Textos& L;
    Servicios s_;
    HilosLibro::Lanzar lanzar_;
    HilosLibro* hilos_;
    QLabel* estado_;
    // Only the answer to the latest read of each list is shown.
    int lectura_ = 0;
    int lectura_consignas_ = 0;
    bool lectura_fallida_ = false;
};
