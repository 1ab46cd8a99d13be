// The simulated network's web side, read by the program's own web functions with
// certificate checks on.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <thread>

#include "core/core.h"
#include "core/servicios/lookup.h"
#include "core/servicios/servicios.h"
#include "core/updater/updater.h"
#include "elenco.h"
#include "red.h"

namespace {

using namespace std::chrono_literals;

class Directorio : public testing::Test {
protected:
    // Runs once for the suite. The network comes first because the environment variables are taken
    // from it, and they and the base folder are set before core::iniciar, so that whatever starts
    // there finds them in place.
    static void SetUpTestSuite() {
        sim::Red::Opciones o;
        o.direccion = QStringLiteral("127.0.83.1");
        o.agenda = false;
        // 35 bytes repeated 1000 times, a body of 35000 bytes whose digest the manifest test works
        // out again.
        o.paquete = QByteArray("a package of the simulated release\n").repeated(1000);
        o.version = QStringLiteral("99.1");
        red_ = new sim::Red(o);
        const auto entorno = red_->entorno();
        for (auto it = entorno.cbegin(); it != entorno.cend(); ++it)
            qputenv(it.key().toLatin1().constData(), it.value().toUtf8());
        base_ = new QTemporaryDir;
        qputenv("DRAVIK_BASE_DIR", QFile::encodeName(base_->path()));
        core::iniciar(nullptr);
    }
    static void TearDownTestSuite() {
        delete red_;
        delete base_;
    }
    static QString host() { return red_->opciones().direccion; }
    // Static because googletest makes a new fixture object for each test while the network and
    // folder last for the suite. What one test changes in them, the next one sees.
    static sim::Red* red_;
    static QTemporaryDir* base_;
};
sim::Red* Directorio::red_ = nullptr;
QTemporaryDir* Directorio::base_ = nullptr;

template <class T>
bool hay(const std::vector<T>& v, const QString& call) {
    return std::any_of(v.begin(), v.end(), [&](const T& x) { return x.call == call; });
}

TEST_F(Directorio, MastersAndRooms) {
    const auto masters = servicios::servidores(QStringLiteral("LU0DEM"));
    // An ASSERT and not an EXPECT, because indexing an empty list would be undefined.
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0].master, host());
    const auto salas = servicios::salas(host());
    EXPECT_EQ(salas.size(), sim::salas().size());
    const QStringList propias = servicios::filtrar_salas(
        salas, QStringLiteral("DRAVIK"), {}, QStringLiteral("FAVORITOS"), QStringLiteral("LU0DEM"));
    // Compared as a list, so the order of the rooms counts too.
    EXPECT_EQ(propias, (QStringList{"LATAM", "PRUEBAS"}));
}

TEST_F(Directorio, WhoIsFollowsStationsComingAndGoing) {
    auto whois = servicios::whois(host());
    ASSERT_TRUE(whois);
    // The starting state is checked for both stations, so that the swap below shows as a change in
    // each direction.
    EXPECT_TRUE(hay(*whois, "LU1SIM"));
    EXPECT_FALSE(hay(*whois, "LU9ALA"));
    for (const Whois& w : *whois) {
        EXPECT_EQ(w.device, "ANDROID");
        EXPECT_TRUE(QDateTime::fromString(w.logged_in_time, Qt::RFC2822Date).isValid())
            << w.logged_in_time.toStdString();
    }
    red_->presencia(QStringLiteral("LU9ALA"), true);
    red_->presencia(QStringLiteral("LU1SIM"), false);
    // The first answer is a snapshot; the change can only be seen by asking again.
    whois = servicios::whois(host());
    ASSERT_TRUE(whois);
    EXPECT_TRUE(hay(*whois, "LU9ALA"));
    EXPECT_FALSE(hay(*whois, "LU1SIM"));
    // Puts both stations back as they were, since the network is shared with the other tests.
    red_->presencia(QStringLiteral("LU9ALA"), false);
    red_->presencia(QStringLiteral("LU1SIM"), true);
}

TEST_F(Directorio, ActivityShowsAnOverWhileItLasts) {
    auto antes = servicios::activos(host());
    ASSERT_TRUE(antes);
    EXPECT_TRUE(antes->empty());
    // The over is sent from its own thread so that the activity can be asked for while it is in
    // progress.
    std::thread over([] {
        red_->emitir(QStringLiteral("CX2SIM"), QStringLiteral("LATAM"),
                     master_prueba::frames_de_tono(700, 2500ms, 0.3));
    });
    // 1.5 s into an over of 2.5 s, well away from both ends.
    std::this_thread::sleep_for(1500ms);
    const auto durante = servicios::activos(host());
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // that is still joinable ends the program.
    over.join();
    ASSERT_TRUE(durante);
    ASSERT_EQ(durante->size(), 1u);
    EXPECT_EQ((*durante)[0].call, "CX2SIM");
    EXPECT_EQ((*durante)[0].room, "LATAM");
    EXPECT_EQ((*durante)[0].message, "Martín, Montevideo");
    const QString largo = servicios::hora_ptt((*durante)[0], host());
    // The list was taken about 1.5 s into the over, so one or two whole seconds are both accepted.
    EXPECT_TRUE(largo == "00:01" || largo == "00:02") << largo.toStdString();
    const auto despues = servicios::activos(host());
    ASSERT_TRUE(despues);
    EXPECT_TRUE(despues->empty());
}

TEST_F(Directorio, RegistryQueryAndDownload) {
    EXPECT_EQ(servicios::dmr_ids(QStringLiteral("EA4SIM")), QStringList{"2140001"});
    EXPECT_EQ(servicios::dmr_ids(QStringLiteral("LU0DEM")), QStringList{"7229999"});
    // A callsign that is not registered gives an empty list.
    EXPECT_TRUE(servicios::dmr_ids(QStringLiteral("ZZ9ZZZ")).isEmpty());

    // A failed download ends the test here, before the station is looked up.
    ASSERT_TRUE(servicios::descargar_usuarios());
    const auto pedro = lookup::datos_call(QStringLiteral("CE3SIM"));
    ASSERT_TRUE(pedro);
    EXPECT_EQ(pedro->id, "7300001");
    EXPECT_EQ(pedro->name, "Pedro");
    EXPECT_TRUE(pedro->street.contains("Santiago"));
}

TEST_F(Directorio, StationPageGivesItsPhoto) {
    const QString archivo = lookup::foto(QStringLiteral("PY2SIM"));
    ASSERT_FALSE(archivo.isEmpty());
    EXPECT_NE(archivo, lookup::FOTO_NO_QRZ());
    const QImage foto(archivo);
    // An image that cannot be read has size 0 by 0, so this also shows that the file decodes.
    EXPECT_EQ(foto.size(), QSize(100, 100));
    EXPECT_EQ(lookup::foto(QStringLiteral("ZZ9ZZZ")), lookup::FOTO_NO_QRZ());
}

TEST_F(Directorio, ClusterListsWhatIsPublishedAndRefusesStrangers) {
    // Taken first so that the test counts growth and does not depend on what the list already
    // holds.
    const auto antes = servicios::clusters();
    ASSERT_TRUE(antes);
    const servicios::Actividad spot{"24/12/2026", "22:00",      "LATAM",
                                    "Dravik",     "Nochebuena", "LU0DEM"};
    EXPECT_EQ(servicios::publicar_actividad(spot), 200);
    // The same activity with only the callsign changed, so the different answer can only come from
    // that.
    auto extrano = spot;
    extrano.callsign = "ZZ9ZZZ";
    EXPECT_EQ(servicios::publicar_actividad(extrano), 301);
    const auto despues = servicios::clusters();
    ASSERT_TRUE(despues);
    // Two were sent and one was added: the refused one left no entry.
    ASSERT_EQ(despues->size(), antes->size() + 1);
    const Spot& nuevo = despues->back();
    EXPECT_EQ(nuevo.callsign, "LU0DEM");
    EXPECT_EQ(nuevo.actividad, "Nochebuena");
    // Only day and month are compared, though the date was sent with its year.
    EXPECT_EQ(nuevo.fecha.left(5), "24/12");
    EXPECT_TRUE(QDateTime::fromString(nuevo.created_at, Qt::ISODateWithMs).isValid());
}

TEST_F(Directorio, ManifestNamesThePackageByItsDigest) {
    updater::Instalacion inst;
    inst.carpeta = base_->path();
    const auto m = updater::consultar(inst);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version, "99.1");
    ASSERT_TRUE(m->linux_);
    // The expected digest comes from the bytes handed to the network, as lower-case hex, which is
    // how toHex writes it.
    EXPECT_EQ(
        m->linux_->sha256,
        QCryptographicHash::hash(red_->opciones().paquete, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(m->linux_->url.startsWith(red_->web().base()));
}

}  // namespace
