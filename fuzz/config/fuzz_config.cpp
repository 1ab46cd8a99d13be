// config.ini is edited by hand: any bytes must read without a fault, and reading, saving
// and reading again must give the same settings, with the second save writing the very
// same file.
#include <QFile>
#include <QMap>
#include <memory>
#include <tuple>

#include "comun.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "core/ini.h"

namespace {

using fuzz::exigir;

// One store for every Config of an input, as the platform's store outlives the program.
class Almacen final : public Credenciales {
public:
    explicit Almacen(std::shared_ptr<QMap<QString, QString>> v) : v_(std::move(v)) {}
    std::optional<QString> leer(const QString& clave) override {
        if (!v_->contains(clave)) return std::nullopt;
        return v_->value(clave);
    }
    bool escribir(const QString& clave, const QString& valor) override {
        v_->insert(clave, valor);
        return true;
    }
    bool disponible() const override { return true; }

private:
    std::shared_ptr<QMap<QString, QString>> v_;
};

auto todos(const Ajustes& a) {
    return std::tie(a.my_call, a.dmrid, a.message, a.code, a.master, a.alway_on_top, a.beep, a.agc,
                    a.in_index, a.out_index, a.user_eqsl, a.pass_eqsl, a.qth_eqsl, a.user_qrz,
                    a.pass_qrz, a.apikey_qrz, a.language, a.logbook, a.location, a.rxctrl,
                    a.vox_threshold, a.vox_delay, a.vox_return, a.rx_port, a.txctrl, a.key_ptt,
                    a.tx_port, a.tot, a.auto_, a.auto_room, a.aprs, a.aprs_host, a.aprs_port,
                    a.aprs_lat, a.aprs_lon, a.aprs_ssid, a.aprs_interval, a.wine, a.alarmas,
                    a.scan_rooms, a.ventana, a.columnas);
}

QByteArray contenido(const QString& ruta) {
    QFile f(ruta);
    exigir(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The document alone: its text reads back as the same document, and writes the same text.
void documento(const QByteArray& datos) {
    const IniDocumento doc = IniDocumento::desde_texto(QString::fromLocal8Bit(datos));
    const QString texto = doc.texto();
    const IniDocumento otra = IniDocumento::desde_texto(texto);
    exigir(otra.texto() == texto);
    exigir(otra.secciones() == doc.secciones());
    for (const QString& s : doc.secciones()) {
        exigir(otra.claves(s) == doc.claves(s));
        for (const QString& k : doc.claves(s)) exigir(otra.valor(s, k) == doc.valor(s, k));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    documento(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    const QString ruta = fuzz::archivo(QStringLiteral("config.ini"), data, size);
    const auto almacen = std::make_shared<QMap<QString, QString>>();
    auto abrir = [&] { return std::make_unique<Config>(ruta, std::make_unique<Almacen>(almacen)); };

    // Every saver, with what was read.
    auto guardar = [](Config& cfg, const Ajustes& a) {
        exigir(cfg.guardar() && cfg.guardar_alarmas(a.alarmas) && cfg.guardar_scan(a.scan_rooms) &&
               cfg.guardar_ui(a.columnas, a.ventana));
    };
    Ajustes leidos;
    {
        const auto cfg = abrir();
        leidos = cfg->valores();
        guardar(*cfg, leidos);
    }
    const QByteArray guardado = contenido(ruta);
    const auto cfg = abrir();
    exigir(todos(cfg->valores()) == todos(leidos));
    guardar(*cfg, leidos);
    exigir(contenido(ruta) == guardado);
    return 0;
}
