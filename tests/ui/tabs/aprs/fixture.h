#pragma once
// A data folder with the logbook and contest tables, a settings file of its own, boxes
// that answer from a script, and a fixed clock.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>

#include "core/concursos/concursos.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "lang/textos.h"
#include "logbook/fixture.h"
#include "support/impresion.h"
#include "ui/tabs/concursos.h"
#include "ui/tabs/logbook/fixture.h"

class ConConcursos : public ConVentanas {
protected:
    void SetUp() override {
        ConVentanas::SetUp();
        ASSERT_TRUE(concursos::crear().ok());
        cfg_->set(&Ajustes::my_call, QStringLiteral("LU1ABC"));
    }

    // Every dialog the panel opens goes to `al_abrir`, which acts on it like the operator
    // would; the dialog counts as accepted when it ended so.
    ConcursosWidget::Servicios servicios_panel() {
        return {guion_.cuadros(),
                [this](QDialog& d) {
                    ++dialogos_abiertos_;
                    if (al_abrir_) al_abrir_(d);
                    return d.result() == QDialog::Accepted;
                },
                [this] { return ahora_; }};
    }

    qint64 nuevo_concurso(const QString& nombre, qint64 cupo = 0) {
        concursos::DatosConcurso d;
        d.nombre = nombre;
        d.activo = true;
        d.cupo = cupo;
        d.banda = QStringLiteral("2m");
        d.modo = QStringLiteral("PKT");
        d.frecuencia = QStringLiteral("144.390");
        d.msg_duplicado = QStringLiteral("YA REGISTRADO {CALL}");
        const auto r = concursos::guardar_concurso(d);
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.valor() : -1;
    }
    qint64 nueva_consigna(qint64 concurso, const QString& frase, const QString& respuesta,
                          bool exacta = true) {
        const auto r = concursos::guardar_consigna({concurso, frase, respuesta, exacta});
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.valor() : -1;
    }

    // Store work runs at once on the test's thread unless a test gives the real workers.
    HilosLibro::Lanzar lanzar_ = en_el_acto;
    std::function<void(QDialog&)> al_abrir_;
    int dialogos_abiertos_ = 0;
    QDateTime ahora_{QDate(2025, 6, 1), QTime(14, 7, 33), Qt::UTC};
};
