/*
 * Helpers for tests that watch a running program from outside, through its files, its database and
 * its settings. Preparing a run creates a simulated network and a temporary data folder, which the
 * caller then owns; the readers turn what was left there into plain values, with an empty or
 * negative result when a file or query cannot be read.
 */
#include "comun.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "core/ini.h"
#include "datos_demo.h"

namespace e2e {

bool esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!condicion()) {
        // The condition is tested before the clock, so it runs at least once even with a limit of
        // zero.
        if (std::chrono::steady_clock::now() > fin) return false;
        QThread::msleep(100);
    }
    return true;
}

std::vector<std::int16_t> leer_raw(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    // An odd last byte is dropped: 7 bytes give 3 samples and 6 bytes are copied.
    std::vector<std::int16_t> m(std::size_t(b.size()) / 2);
    if (!m.empty()) std::memcpy(m.data(), b.constData(), m.size() * 2);
    return m;
}

int frames_con_tono(const std::vector<std::int16_t>& muestras, double hz) {
    int cuenta = 0;
    for (std::size_t i = 0; i + 160 <= muestras.size(); i += 160) {
        double energia = 0;
        int cruces = 0;
        for (std::size_t j = i; j < i + 160; ++j) {
            energia += double(muestras[j]) * muestras[j];
            if (j > i && (muestras[j - 1] < 0) != (muestras[j] < 0)) ++cruces;
        }
        // Two crossings make one cycle and a frame lasts 0.02 s, so 40 crossings read as 1000 Hz
        // and each one more adds 25 Hz. The tolerance is 8 %, and the RMS must exceed 1000, which
        // keeps faint noise out.
        const double estimada = cruces / 2.0 / 0.02;
        if (std::sqrt(energia / 160) > 1000 && std::abs(estimada - hz) < hz * 0.08) ++cuenta;
    }
    return cuenta;
}

int filas(const QString& db, const char* sql) {
    sqlite3* c = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    // Also reached when opening failed, since SQLite can hand back a handle that must be closed
    // even then.
    sqlite3_close(c);
    return n;
}

QString valor_ini(const QString& carpeta, const char* seccion, const char* clave) {
    const auto doc = IniDocumento::leer(QDir(carpeta).filePath(QStringLiteral("config.ini")));
    return doc ? doc->valor(QLatin1String(seccion), QLatin1String(clave)).value_or(QString())
               : QString();
}

void poner_ini(const QString& carpeta, const char* seccion, const char* clave, const QString& v) {
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("config.ini"));
    // A file that cannot be read is replaced by an empty document, so the key is written either
    // way.
    IniDocumento doc = IniDocumento::leer(ruta).value_or(IniDocumento());
    doc.poner(QLatin1String(seccion), QLatin1String(clave), v);
    ASSERT_TRUE(doc.escribir(ruta));
}

void preparar(const QString& direccion, const QString& idioma, std::unique_ptr<sim::Red>& red,
              std::unique_ptr<QTemporaryDir>& datos) {
    using namespace std::chrono_literals;
    // The old network goes first, so that it no longer exists when the new one is built, possibly
    // on the same address.
    red.reset();
    datos = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(datos->isValid());
    sim::Red::Opciones o;
    o.direccion = direccion;
    o.agenda = false;
    o.reintento_aprs = 5s;
    o.intervalo_ping = 2s;
    red = std::make_unique<sim::Red>(o);
    sim::Demo demo;
    demo.carpeta = datos->path();
    demo.direccion = o.direccion;
    demo.operador = o.operador;
    demo.operador_dmrid = o.operador_dmrid;
    demo.idioma = idioma;
    QString error;
    // A failed assertion only returns from this function, so the caller has to check for it before
    // going on.
    ASSERT_TRUE(sim::preparar(demo, &error)) << error.toStdString();
}

QString carpeta_capturas(const QString& idioma) {
    const QString ruta = QDir::current().absoluteFilePath(QStringLiteral("../capturas/") + idioma);
    QDir().mkpath(ruta);
    return ruta;
}

QStringList idiomas() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return {QStringLiteral("English")};
#else
    return {QStringLiteral("Spanish"), QStringLiteral("English"), QStringLiteral("Português")};
#endif
}

}  // namespace e2e
