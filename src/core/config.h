#pragma once
// The settings of the program, kept in config.ini under BASE_DIR, and three credentials
// kept in the platform's credential store. Values are read from any thread (copies under
// a lock); they are changed and saved on the interface thread only.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

class Credenciales;
class IniDocumento;

// Every setting, named as the program uses it; the initialisers are the defaults.
struct Ajustes {
    // DEFAULTS
    QString my_call = QStringLiteral("NOCALL");
    int dmrid = 0;
    QString message;
    QString code = QStringLiteral("1234");
    QString master = QStringLiteral("master.dravik.net");
    bool alway_on_top = false;
    bool beep = false;
    bool agc = true;
    QString in_index;
    QString out_index;
    QString user_eqsl;
    QString pass_eqsl;  // credential store
    QString qth_eqsl;
    QString user_qrz;
    QString pass_qrz;    // credential store
    QString apikey_qrz;  // credential store
    QString language = QStringLiteral("Spanish");
    QString logbook;
    QString location = QStringLiteral("Argentina");
    // RXCTRL
    QString rxctrl = QStringLiteral("Manual");
    int vox_threshold = 200;
    int vox_delay = 50;
    int vox_return = 5;
    QString rx_port;
    // TXCTRL
    QString txctrl = QStringLiteral("Manual");
    bool key_ptt = false;
    QString tx_port;
    int tot = 180;
    // AUTO
    bool auto_ = false;  // key chkbox_auto
    QString auto_room;
    // APRS
    bool aprs = false;
    QString aprs_host = QStringLiteral("soam.aprs2.net");
    QString aprs_port = QStringLiteral("14580");
    QString aprs_lat = QStringLiteral("0.0");
    QString aprs_lon = QStringLiteral("0.0");
    QString aprs_ssid = QStringLiteral("11");
    int aprs_interval = 300;

    // Further values, not in the settings table.
    QString wine = QStringLiteral("0");
    QStringList alarmas;
    QStringList scan_rooms;
    QString ventana;
    QMap<QString, QList<int>> columnas;

    // tot, never more than 300 seconds.
    int tot_segundos() const { return tot > 300 ? 300 : tot; }
};

class Config {
public:
    // When the credential store is first asked. Asking it may start a session bus and a
    // keyring daemon, which the window need not wait for.
    enum class Credenciales_ { al_cargar, al_pedirlas };

    // `archivo` defaults to config.ini in BASE_DIR; `almacen` to the platform's store.
    explicit Config(QString archivo = {}, std::unique_ptr<Credenciales> almacen = nullptr,
                    Credenciales_ cuando = Credenciales_::al_cargar);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // A copy of every value, taken whole.
    Ajustes valores() const;
    template <class T>
    T get(T Ajustes::*campo) const {
        std::lock_guard lock(mutex_);
        return valores_.*campo;
    }
    // Changes a value in memory; a save writes it.
    template <class T>
    void set(T Ajustes::*campo, std::type_identity_t<T> valor) {
        std::lock_guard lock(mutex_);
        valores_.*campo = std::move(valor);
    }
    // Every value at once; with `credenciales` false the three credentials held stay.
    void set_valores(const Ajustes& nuevos, bool credenciales = true);

    int tot_segundos() const {
        std::lock_guard lock(mutex_);
        return valores_.tot_segundos();
    }

    // Reading and saving the file run on the interface thread; nothing here waits on the
    // credential store but credenciales() and guardar_credenciales(), which belong on a
    // worker. The savers return false when the file could not be replaced (the previous
    // file is then left whole).
    void cargar();
    // What a save kept: the file, and every credential given to the store.
    struct Guardado {
        bool archivo = false;
        bool credenciales = false;
        explicit operator bool() const { return archivo && credenciales; }
    };
    // With al_pedirlas: the first call takes the three credentials from the store (moving
    // any still in the file there) in place of those held; until then a credential still
    // in the file is used from there. True when this call read them; a call while another
    // reads waits for it, and every later call does nothing. Waits on the store.
    bool credenciales();
    // The credentials have been read (by whoever asked first).
    bool credenciales_leidas() const { return credenciales_leidas_; }
    // The file still holds a credential in clear, which credenciales() would move.
    bool credenciales_en_claro() const;
    // Writes the settings file; the credentials stay as the store has them.
    [[nodiscard]] Guardado guardar();
    // Gives the store every credential that differs from what it is known to hold, once
    // they have been read. False when the store refused one. Waits on the store.
    [[nodiscard]] bool guardar_credenciales();
    [[nodiscard]] bool guardar_alarmas(const QStringList& lista);
    [[nodiscard]] bool guardar_scan(const QStringList& lista);
    // Merges the widths of the given tables into `columnas`.
    [[nodiscard]] bool guardar_ui(const QMap<QString, QList<int>>& columnas,
                                  const QString& ventana);

    // False when no credential store answered: the credentials live only in memory for
    // this run, and the interface says so once.
    bool almacen_disponible() const;
    QString archivo() const { return archivo_; }

private:
    // Makes the known sections exist, applies `cambios` to the document and writes it.
    bool escribir(const std::function<void(IniDocumento&)>& cambios);
    // Takes the credentials of `a` from the store, or moves them from `doc` to it. True
    // when `doc` changed.
    bool leer_credenciales(IniDocumento& doc, Ajustes& a, QMap<QString, QString>& en_almacen);

    QString archivo_;
    std::unique_ptr<Credenciales> almacen_;
    const Credenciales_ cuando_;
    // One store access at a time: a read and a save never cross.
    std::mutex almacen_mutex_;
    std::atomic<bool> credenciales_leidas_ = false;
    // The document and what the store is known to hold; used on the interface thread.
    mutable std::mutex documento_mutex_;
    std::unique_ptr<IniDocumento> documento_;
    // False when the file exists but could not be read: replacing it would lose what the
    // operator wrote there.
    bool legible_ = true;
    QMap<QString, QString> en_almacen_;
    mutable std::mutex mutex_;
    Ajustes valores_;
};
