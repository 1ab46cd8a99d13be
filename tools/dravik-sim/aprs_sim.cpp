/*
 * Plays the APRS-IS side for one operator: answers the login, sends numbered messages in the name
 * of simulated stations and reacts to what comes back. The server calls the two hooks set in the
 * constructor; recibido() marks acknowledged messages, or stores the operator's own and replies.
 * ciclo(), on its own thread, repeats what is unacknowledged and starts the scheduled traffic.
 * Messages live under mutex_ and the login under login_mutex_; the two are never held together, so
 * operador() is read before mutex_ is taken.
 */
#include "aprs_sim.h"

#include "elenco.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

// The path of everything the simulated stations send, as an APRS-IS server relays it.
constexpr const char* RUTA_SIM = ">APDRSM,TCPIP*,qAC,DRAVIKSIM::";

// The addressee field is nine characters wide, and leer_mensaje relies on that when it expects the
// second colon at index 10. A longer name is not cut.
QString relleno(const QString& call) {
    return call.leftJustified(9, QLatin1Char(' '));
}

// RUTA_SIM ends in two colons: the first closes the header, the second opens the message.
std::string linea_de(const QString& de, const QString& para, const QString& texto) {
    return (de + QLatin1String(RUTA_SIM) + relleno(para) + QLatin1Char(':') + texto +
            QStringLiteral("\r\n"))
        .toStdString();
}

}  // namespace

// Folds the call into 16 bits, two characters at a time: the first of a pair goes into the high
// byte, the second into the low one, and an odd last character only into the high byte. The mask
// then leaves 0 to 32767. For "AB", 0x73e2 becomes 0x32e2 after A and 0x32a0 after B, so the
// result is 12960.
int passcode(const QString& callsign) {
    const QByteArray c = callsign.section(QLatin1Char('-'), 0, 0).trimmed().toUpper().toLatin1();
    int hash = 0x73e2;
    for (qsizetype i = 0; i < c.size(); i += 2) {
        hash ^= static_cast<unsigned char>(c[i]) << 8;
        if (i + 1 < c.size()) hash ^= static_cast<unsigned char>(c[i + 1]);
    }
    return hash & 0x7fff;
}

std::optional<MensajeAprs> leer_mensaje(const QString& linea) {
    const qsizetype mayor = linea.indexOf(QLatin1Char('>'));
    const qsizetype cabecera = linea.indexOf(QLatin1Char(':'));
    // Also catches missing marks, since indexOf gives -1 for them, and an empty source, where the
    // > stands at 0.
    if (mayor <= 0 || cabecera < mayor) return std::nullopt;
    const QString datos = linea.mid(cabecera + 1).trimmed();
    // A colon, nine characters and a colon make 11, the least a message can have; the size is
    // tested before the indexing.
    if (datos.size() < 11 || datos[0] != QLatin1Char(':') || datos[10] != QLatin1Char(':'))
        return std::nullopt;
    MensajeAprs m;
    m.origen = linea.left(mayor);
    m.destino = datos.mid(1, 9).trimmed();
    m.texto = datos.mid(11);
    // "ack12" gives numero "12" and texto "ack".
    if (m.es_ack()) {
        m.numero = m.texto.mid(3);
        m.texto = QStringLiteral("ack");
    } else if (const qsizetype llave = m.texto.indexOf(QLatin1Char('{')); llave >= 0) {
        // "Hola{7}" gives numero "7" and texto "Hola". The number is taken before the text is cut
        // at the brace.
        m.numero = m.texto.mid(llave + 1).remove(QLatin1Char('}'));
        m.texto.truncate(llave);
    }
    return m;
}

AprsSim::AprsSim(Opciones opciones) : op_(std::move(opciones)) {
    ServidorAprs::Ganchos g;
    g.al_login = [this](const std::string& linea) {
        // "user CALL pass NNNNN vers ..."
        const QStringList partes = QString::fromStdString(linea).simplified().split(u' ');
        const QString call = partes.value(1);
        bool ok = false;
        // dado stays -1 unless the third word is "pass". No passcode is negative, so a login with
        // pass -1, the usual way to ask for read-only access, ends up unverified.
        const int dado = partes.value(2) == QLatin1String("pass") ? partes.value(3).toInt(&ok) : -1;
        const bool bueno = ok && !call.isEmpty() && dado == passcode(call);
        {
            std::lock_guard lock(login_mutex_);
            // Kept even when the passcode is wrong: an unverified operator still gets messages,
            // while recibido() drops what it sends.
            operador_ = call.toUpper();
            verificado_ = bueno;
        }
        return QStringLiteral("# logresp %1 %2, server DRAVIKSIM\r\n")
            .arg(call, bueno ? QStringLiteral("verified") : QStringLiteral("unverified"))
            .toStdString();
    };
    g.al_recibir = [this](const std::string& linea) { recibido(linea); };
    srv_ = std::make_unique<ServidorAprs>(op_.direccion, std::move(g));
    hilo_ = std::thread([this] { ciclo(); });
}

// The thread is joined first, because ciclo() sends through srv_. The server is then ended by hand
// while the mutexes and lists used by its callbacks still exist; left to member order, it would
// outlive them.
AprsSim::~AprsSim() {
    stop_.set();
    hilo_.join();
    srv_.reset();
}

QString AprsSim::operador() const {
    std::lock_guard lock(login_mutex_);
    return operador_;
}

bool AprsSim::verificado() const {
    std::lock_guard lock(login_mutex_);
    return verificado_;
}

// The caller holds mutex_. The first send counts too, so op_.intentos is the total and not the
// number of repeats.
void AprsSim::mandar(Saliente& s) {
    srv_->enviar(s.linea);
    ++s.envios;
    s.proximo = Reloj::now() + op_.reintento;
}

// Returns an empty string when nobody has logged in. Sending and storing happen under one lock, so
// an acknowledgement that comes back at once waits in recibido() until the entry is there to be
// marked.
QString AprsSim::enviar_al_operador(const QString& de, const QString& texto) {
    const QString para = operador();
    if (para.isEmpty()) return {};
    std::lock_guard lock(mutex_);
    const QString numero = QString::number(siguiente_numero_++);
    Saliente s{de, numero, linea_de(de, para, texto + QLatin1Char('{') + numero)};
    mandar(s);
    salientes_.push_back(std::move(s));
    cambio_.notify_all();
    return numero;
}

// The station is entered before the call goes out, so the operator's reply finds it in
// concursantes_. The inner block frees mutex_, which enviar_al_operador locks again.
QString AprsSim::llamar_concurso(const QString& de) {
    {
        std::lock_guard lock(mutex_);
        concursantes_.insert(de);
    }
    return enviar_al_operador(de, op_.frase_concurso);
}

int AprsSim::envios(const QString& de, const QString& numero) const {
    std::lock_guard lock(mutex_);
    for (const Saliente& s : salientes_)
        if (s.de == de && s.numero == numero) return s.envios;
    return 0;
}

bool AprsSim::confirmado(const QString& de, const QString& numero) const {
    std::lock_guard lock(mutex_);
    for (const Saliente& s : salientes_)
        if (s.de == de && s.numero == numero) return s.confirmado;
    return false;
}

std::vector<MensajeAprs> AprsSim::del_operador() const {
    std::lock_guard lock(mutex_);
    return del_operador_;
}

bool AprsSim::esperar(const std::function<bool()>& condicion,
                      std::chrono::milliseconds limite) const {
    // The condition takes the lock itself: it is checked between short waits.
    const auto fin = Reloj::now() + limite;
    while (!condicion()) {
        if (Reloj::now() >= fin) return false;
        std::unique_lock lock(mutex_);
        // A notification that falls between the test and this wait is missed; the 100 ms limit
        // bounds what that costs. The whole wait can overrun limite by about as much.
        cambio_.wait_for(lock, 100ms);
    }
    return true;
}

void AprsSim::recibido(const std::string& linea) {
    const auto m = leer_mensaje(QString::fromUtf8(linea.data(), qsizetype(linea.size())));
    if (!m) return;
    const QString yo = operador();
    // An unverified login may read but not send: APRS-IS drops its packets.
    if (!verificado() || m->origen != yo || !buscar(m->destino)) return;
    std::lock_guard lock(mutex_);
    if (m->es_ack()) {
        // An acknowledgement is addressed to the station that sent the message, so its destino is
        // matched with de. Numbers run across all stations.
        for (Saliente& s : salientes_)
            if (s.de == m->destino && s.numero == m->numero) s.confirmado = true;
    } else {
        // A message without a number is stored too, but gets neither an acknowledgement nor an
        // answer.
        del_operador_.push_back(*m);
        if (!m->numero.isEmpty())
            srv_->enviar(linea_de(m->destino, yo, QStringLiteral("ack") + m->numero));
        // A station answers a chat message; a contest reply only gets its acknowledgement.
        if (!concursantes_.contains(m->destino) && !m->numero.isEmpty()) {
            const QString numero = QString::number(siguiente_numero_++);
            Saliente s{m->destino, numero,
                       linea_de(m->destino, yo,
                                QStringLiteral("Recibido, 73 de %1{%2").arg(m->destino, numero))};
            mandar(s);
            salientes_.push_back(std::move(s));
        }
    }
    cambio_.notify_all();
}

void AprsSim::ciclo() {
    const auto inicio = Reloj::now();
    int charla = 0;
    int concurso = 0;
    const auto& e = elenco();
    while (!stop_.wait(200ms)) {
        {
            std::lock_guard lock(mutex_);
            for (Saliente& s : salientes_) {
                // With the default 3 sends and 30 s, a message goes out at about 0, 30 and 60 s,
                // then no more.
                if (!s.confirmado && s.envios < op_.intentos && Reloj::now() >= s.proximo)
                    mandar(s);
            }
        }
        // The counters stand still without an operator, but the clock runs on, so overdue traffic
        // is made up one item of each kind per round. A first login at 200 s brings the chats of
        // 20, 110 and 200 s in three rounds.
        if (!op_.agenda || operador().isEmpty()) continue;
        const auto segundos =
            std::chrono::duration_cast<std::chrono::seconds>(Reloj::now() - inicio);
        // A chat message at 20 s and every 90 s after; a contest call at 45 s and every 120 s.
        if (segundos.count() >= 20 + 90 * charla) {
            const auto& quien = e[std::size_t(charla) % SIEMPRE];
            enviar_al_operador(
                quien.callsign,
                QStringLiteral("Hola, aqui %1 desde %2").arg(quien.callsign, quien.ciudad));
            ++charla;
        }
        if (segundos.count() >= 45 + 120 * concurso) {
            // Stations below index SIEMPRE take turns at chatting, the others at calling the
            // contest. The elenco must hold more than SIEMPRE stations, or the modulo would divide
            // by zero.
            llamar_concurso(e[SIEMPRE + std::size_t(concurso) % (e.size() - SIEMPRE)].callsign);
            ++concurso;
        }
    }
}

}  // namespace sim
