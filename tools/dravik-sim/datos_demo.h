#pragma once
// A data folder of its own for a program that uses the simulated network: settings that
// point at it, connect on their own, watch a station that comes and goes, and use APRS-IS;
// a contest that the simulated callers can reach. The operator's own files are never used.
#include <QString>
#include <QStringList>

namespace sim {

struct Demo {
    QString carpeta;
    QString direccion;  // of the simulated network
    QString operador;
    int operador_dmrid = 0;
    QString idioma = QStringLiteral("Spanish");
    QString sala = QStringLiteral("ARGENTINA");
    QStringList alarmas{QStringLiteral("LU9ALA")};
    QString frase_concurso = QStringLiteral("QSO DEMO");
};

// Writes config.ini (a kept one only gets the network's address, callsign and language
// anew) and, when the default logbook has no contest yet, the demo contest. False, with a
// reason, when a file cannot be written.
bool preparar(const Demo& demo, QString* error = nullptr);

}  // namespace sim
