#pragma once
// A data folder with the default logbook, a settings file of its own, boxes that answer
// from a script and remember what they were asked, and the logbook tab on it all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <deque>
#include <memory>

#include "core/config.h"
#include "core/credenciales.h"
#include "lang/formato.h"
#include "lang/textos.h"
#include "logbook/fixture.h"
#include "ui/cuadros.h"
#include "ui/tabs/logbook.h"

// Runs the store's work at once on the calling thread: the tab and the dialog then behave
// as if the logbook answered instantly. The tests of a busy logbook use real threads.
inline bool en_el_acto(std::function<void()> job) {
    job();
    return true;
}

// One box as it was shown.
struct Caja {
    QString tipo;  // "pregunta", "error", "info"
    QString titulo;
    QString texto;
};

// Scripted answers: questions take the next answer (No when none is left), file dialogs
// the next name (cancel when none is left).
struct Guion {
    std::vector<Caja> cajas;
    std::deque<bool> respuestas;
    std::deque<QString> archivos;
    struct Dialogo {
        QString titulo, carpeta, filtro;
        bool confirmar = false;
    };
    std::vector<Dialogo> dialogos;

    Cuadros cuadros() {
        Cuadros c;
        c.preguntar = [this](QWidget*, const QString& t, const QString& x) {
            cajas.push_back({QStringLiteral("pregunta"), t, x});
            if (respuestas.empty()) return false;
            const bool r = respuestas.front();
            respuestas.pop_front();
            return r;
        };
        c.error = [this](QWidget*, const QString& t, const QString& x) {
            cajas.push_back({QStringLiteral("error"), t, x});
        };
        c.informar = [this](QWidget*, const QString& t, const QString& x) {
            cajas.push_back({QStringLiteral("info"), t, x});
        };
        auto archivo = [this](const QString& t, const QString& d, const QString& f, bool conf) {
            dialogos.push_back({t, d, f, conf});
            if (archivos.empty()) return QString();
            const QString r = archivos.front();
            archivos.pop_front();
            return r;
        };
        c.guardar_archivo = [archivo](QWidget*, const QString& t, const QString& d,
                                      const QString& f,
                                      bool conf) { return archivo(t, d, f, conf); };
        c.abrir_archivo = [archivo](QWidget*, const QString& t, const QString& d,
                                    const QString& f) { return archivo(t, d, f, false); };
        return c;
    }
};

class ConVentanas : public CarpetaDeDatos {
protected:
    void SetUp() override {
        ASSERT_NE(QApplication::instance(), nullptr);
        CarpetaDeDatos::SetUp();
        cfg_ =
            std::make_unique<Config>(ruta(QStringLiteral("config.ini")), credenciales_en_memoria());
    }
    void insertar(const Contacto& c) { ASSERT_TRUE(logbook::insertar(c).ok()); }
    static QList<logbook::FilaRegistros> todos() {
        auto r = logbook::registros();
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.valor() : QList<logbook::FilaRegistros>{};
    }

    const lang::Textos& L = lang::english;
    Guion guion_;
    std::unique_ptr<Config> cfg_;
};

// The logbook tab on that folder, and what a test reads of it as the operator would.
class ConPestanaLibro : public ConVentanas {
protected:
    void SetUp() override {
        ConVentanas::SetUp();
        s_.en_thread = [this](std::function<Evento()> f) { trabajos_.push_back(std::move(f)); };
        s_.cuadros = guion_.cuadros();
        s_.lanzar = en_el_acto;
    }
    void TearDown() override {
        tab_.reset();
        ConVentanas::TearDown();
    }
    LogbookTab& abrir() {
        tab_ = std::make_unique<LogbookTab>(*cfg_, L, s_);
        return *tab_;
    }
    template <class T>
    T* hijo(const char* nombre) {
        auto* w = tab_->findChild<T*>(QLatin1String(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    QPushButton* boton(const QString& texto) {
        for (auto* b : tab_->findChildren<QPushButton*>()) {
            if (b->text() == texto) return b;
        }
        ADD_FAILURE() << "no button " << texto.toStdString();
        return nullptr;
    }
    QString contador() { return hijo<QLabel>("contador")->text(); }
    QString cuenta(int vista, int total) { return lang::formato(L.FILTRO_CONTADOR, vista, total); }
    // Callsigns in view, in order.
    QStringList en_vista() {
        QStringList r;
        auto* m = tab_->registro()->model();
        for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, 0).data().toString();
        return r;
    }
    QString seleccion() {
        const auto id = tab_->seleccionado();
        if (!id) return QStringLiteral("(none)");
        for (const auto& f : todos()) {
            if (f.id == *id) return f.callsign;
        }
        return QStringLiteral("(gone)");
    }

    LogbookTab::Servicios s_;
    std::vector<std::function<Evento()>> trabajos_;
    std::unique_ptr<LogbookTab> tab_;
};

// Presses the dialog's accept button.
inline void pulsar_aceptar(QDialog& d) {
    auto* caja = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(caja, nullptr);
    for (QAbstractButton* b : caja->buttons()) {
        if (caja->buttonRole(b) == QDialogButtonBox::AcceptRole) return b->click();
    }
    ADD_FAILURE() << "no accept button";
}

inline Contacto contacto_en(const QString& callsign, const QString& fecha,
                            const QString& band = QStringLiteral("2m")) {
    Contacto c = contacto(callsign);
    c.date = fecha;
    c.band = band;
    return c;
}
