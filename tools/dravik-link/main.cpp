// dravik-link: links a radio to a room without a window. Reads config.ini, connects to the
// room named on the command line, prints every event as a line, and ends cleanly on
// Ctrl-C or SIGTERM (LOGOUT sent, radio released, ports closed).
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/config.h"
#include "core/core.h"
#include "core/credenciales.h"
#include "core/dravik/dravik_client.h"
#include "core/ptt/serial_ptt.h"
#include "lang/formato.h"
#include "lang/idiomas.h"
#include "lang/rechazo.h"

namespace {

// Credentials play no part in a link; this keeps any found in config.ini where they are
// and never touches a credential store.
class SinAlmacen final : public Credenciales {
public:
    std::optional<QString> leer(const QString&) override { return std::nullopt; }
    bool escribir(const QString&, const QString&) override { return false; }
    bool disponible() const override { return false; }
};

const char* nombre_estado(int estado) {
    switch (estado) {
        case ev::RX:
            return "RX";
        case ev::TX:
            return "TX";
        default:
            return "IDLE";
    }
}

// Callsigns and rooms come from the network: a line break in one would forge a line of
// its own (even the closing "fin"), an escape byte would drive the terminal. Every control
// or invisible formatting character is shown as an escape, and so is the backslash, so
// that the escapes cannot be forged either. Lone surrogates become U+FFFD in UTF-8.
QString imprimible(const QString& texto) {
    QString salida;
    salida.reserve(texto.size());
    for (const QChar c : texto) {
        switch (c.unicode()) {
            case u'\\':
                salida += QLatin1String("\\\\");
                continue;
            case u'\n':
                salida += QLatin1String("\\n");
                continue;
            case u'\r':
                salida += QLatin1String("\\r");
                continue;
            case u'\t':
                salida += QLatin1String("\\t");
                continue;
        }
        switch (c.category()) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                salida += c.unicode() < 0x100
                              ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                              : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                break;
            default:
                salida += c;
        }
    }
    return salida;
}

template <class... F>
struct Visitante : F... {
    using F::operator()...;
};
template <class... F>
Visitante(F...) -> Visitante<F...>;

// One line per event: a token that names it and its arguments.
QString linea(const Evento& e, const lang::Textos& L) {
    return std::visit(
        Visitante{
            [](const ev::conexion& c) {
                return QStringLiteral("conexion %1").arg(c.conectado ? "true" : "false");
            },
            [](const ev::reconectando&) { return QStringLiteral("reconectando"); },
            [](const ev::estado& s) {
                return QStringLiteral("estado %1 %2 %3")
                    .arg(QLatin1String(nombre_estado(s.estado)), s.callsign, s.room);
            },
            [](const ev::rx_call& r) { return QStringLiteral("rx_call %1").arg(r.callsign); },
            [](const ev::fin_qso& f) {
                const auto inicio =
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(f.inicio * 1000), Qt::UTC);
                return QStringLiteral("fin_qso %1 %2 %3")
                    .arg(f.callsign, f.room, inicio.toString(Qt::ISODate));
            },
            [](const ev::tx_inicio&) { return QStringLiteral("tx_inicio"); },
            [&L](const ev::baneado& b) {
                return QStringLiteral("baneado %1 %2")
                    .arg(b.razon)
                    .arg(lang::motivo_rechazo(L, b.razon));
            },
            [](const ev::error& x) { return QStringLiteral("error %1").arg(x.mensaje); },
            [](const ev::audio_no_encontrado& a) {
                return QStringLiteral("audio_no_encontrado %1").arg(a.dispositivo);
            },
            [](const auto&) { return QString(); },
        },
        e);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravik-link"));
    core::iniciar(argv[0]);

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Links a radio to a room of the Dravik network without a window. The settings come "
        "from config.ini (master, callsign, code, audio devices, the RX and TX control modes "
        "and their serial ports); every event is printed as a line. Ctrl-C or SIGTERM logs "
        "out, releases the radio and ends."));
    cli.addHelpOption();
    const QCommandLineOption config({"c", "config"}, "The settings file.", "config.ini",
                                    QDir(core::BASE_DIR()).filePath(QStringLiteral("config.ini")));
    cli.addOption(config);
    cli.addPositionalArgument(QStringLiteral("room"), QStringLiteral("The room to link."));
    cli.process(app);
    if (cli.positionalArguments().size() != 1) {
        std::fprintf(stderr, "%s", qPrintable(cli.helpText()));
        return 2;
    }
    const QString room = cli.positionalArguments().front().trimmed().toUpper();
    const QString archivo = cli.value(config);
    if (!QFileInfo(archivo).isFile()) {
        std::fprintf(stderr, "%s: no such settings file\n", qPrintable(archivo));
        return 2;
    }

    // Ctrl-C and SIGTERM are taken by this thread only, after everything is running.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    Config cfg(archivo, std::make_unique<SinAlmacen>());
    const lang::Textos& L = lang::elegir_textos(cfg.get(&Ajustes::language));

    std::mutex consola;
    const auto imprimir = [&consola](const QString& texto) {
        std::lock_guard lock(consola);
        const QString hora = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        std::printf("%s %s\n", qPrintable(hora), imprimible(texto).toUtf8().constData());
        std::fflush(stdout);
    };

    SerialPTT ptt;
    for (const QString& puerto : ptt.abrir(cfg))
        imprimir(lang::formato(L.ERROR_SETEO_PORT, puerto));

    std::atomic<bool> rechazado{false};
    std::atomic<bool> sin_audio{false};
    int senal = 0;
    {
        std::atomic<const DravikClient*> yo{nullptr};
        DravikClient cliente(
            cfg,
            [&](Evento e) {
                if (std::holds_alternative<ev::baneado>(e)) rechazado = true;
                if (const auto* x = std::get_if<ev::error>(&e))
                    if (x->mensaje.startsWith(QStringLiteral("Audio: "))) sin_audio = true;
                if (const QString texto = linea(e, L); !texto.isEmpty()) imprimir(texto);
                // After each over, what the receive buffer did so far, for benchmarks.
                const DravikClient* c = yo.load();
                if (c != nullptr && std::holds_alternative<ev::fin_qso>(e)) {
                    const voz::Cifras v = c->cifras_voz();
                    imprimir(QStringLiteral("buffer delay_ms=%1 target_ms=%2 concealed=%3 late=%4 "
                                            "duplicates=%5 compressed=%6 dropped=%7 underruns=%8")
                                 .arg(qRound(v.retardo))
                                 .arg(qRound(v.objetivo))
                                 .arg(v.ocultos)
                                 .arg(v.tardios)
                                 .arg(v.duplicados)
                                 .arg(v.comprimidos)
                                 .arg(v.descartados)
                                 .arg(c->subcargas()));
                }
            },
            ptt);
        yo = &cliente;
        cliente.conectar(room);

        // Ends on a signal, a refusal, or a sound device that closed the connection.
        while (senal <= 0 && !rechazado && !(sin_audio && !cliente.conectado())) {
            const timespec espera{0, 200 * 1000 * 1000};
            senal = sigtimedwait(&senales, nullptr, &espera);
        }
        cliente.desconectar();
    }  // every thread of the client has ended here, and the radio is released
    ptt.cerrar();
    imprimir(QStringLiteral("fin"));
    if (rechazado) return 3;
    return senal <= 0 && sin_audio ? 4 : 0;
}
