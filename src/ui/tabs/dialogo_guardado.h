#pragma once
// A dialog that saves to the store on a worker before it closes: while the save runs, Accept
// is off, a line says so and the dialog stays open (Cancel and Escape wait for the answer), so
// a file held by another program costs a wait, never a frozen window or a lost entry.
#include <QDialog>
#include <functional>
#include <utility>

#include "lang/textos.h"
#include "ui/cuadros.h"
#include "ui/tabs/logbook_hilos.h"

class QDialogButtonBox;
class QLabel;

class DialogoGuardado : public QDialog {
public:
    // An empty `lanzar` means the process's background jobs.
    DialogoGuardado(QWidget* parent, const lang::Textos& L, HilosLibro::Lanzar lanzar,
                    Cuadros cuadros);

    bool guardando() const { return hilos_->pendientes() > 0; }
    void reject() override;

protected:
    // The status line, to place in the layout, and the buttons whose Accept goes off.
    QLabel* linea_estado() const { return estado_; }
    void botones(QDialogButtonBox* b) { botones_ = b; }
    Cuadros cuadros_;

    // Runs `trabajo` on a worker, then `fin` with its result here. When no worker can take
    // it (the program is closing) the operator is told and the dialog stays as it was.
    template <class T>
    void guardar(std::function<T()> trabajo, std::function<void(T)> fin) {
        en_curso(true);
        if (!hilos_->correr<T>(std::move(trabajo), [this, fin = std::move(fin)](T r) {
                en_curso(false);
                fin(std::move(r));
            }))
            no_iniciado();
    }

private:
    void en_curso(bool si);
    void no_iniciado();

    const lang::Textos& L_;
    HilosLibro* hilos_;
    QLabel* estado_;
    QDialogButtonBox* botones_ = nullptr;
};
