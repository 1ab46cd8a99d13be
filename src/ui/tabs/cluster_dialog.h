#pragma once
// One Orvane spot: a read-only view of a received spot, or the form for a new one. The
// form is accepted only after the operator confirmed it; `datos_api` then holds what to
// publish.
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <optional>

#include "core/registros.h"
#include "core/servicios/servicios.h"
#include "lang/textos.h"
#include "ui/cuadros.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

class ClusterDialog : public QDialog {
    Q_OBJECT
public:
    // `datos`: the spot to show, or nothing for the form. `ahora` (UTC) starts the form's
    // date and time; `abrir_url` opens the cluster's page from the logo.
    ClusterDialog(QWidget* parent, const QString& titulo, const lang::Textos& L,
                  const QString& callsign, std::optional<Spot> datos,
                  Cuadros cuadros = cuadros_qt(),
                  const QDateTime& ahora = QDateTime::currentDateTimeUtc(),
                  const std::function<void(const QString&)>& abrir_url = {});

    // "2024-02-01T10:00:00.123Z" as "01/02/2024 10:00"; anything else as it came.
    static QString publicado(const QString& created_at);

    void ok();

    std::optional<servicios::Actividad> datos_api;

    QLineEdit* estacion;
    QLineEdit* fecha_texto = nullptr;  // viewing
    QDateEdit* fecha = nullptr;        // publishing
    QTimeEdit* hora = nullptr;         // publishing
    QLineEdit* plataforma;
    QLineEdit* sala;
    QPlainTextEdit* comentario;
    QLineEdit* publicado_el;

private:
    const lang::Textos& L;
    Cuadros cuadros_;
};
