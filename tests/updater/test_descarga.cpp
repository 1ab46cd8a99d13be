// The check and the download against a loopback HTTPS server with a throwaway CA.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "core/updater/updater.h"
#include "support/https/servidor_https.h"
#include "updater/apoyo.h"

namespace {

using namespace std::chrono_literals;
using apoyo::escribir;
using apoyo::leer;
using apoyo::sha256;
using updater::Instalacion;
using updater::Orden;
using updater::Sistema;

prueba::Respuesta con_cuerpo(const QByteArray& cuerpo) {
    prueba::Respuesta r;
    r.cuerpo = cuerpo;
    return r;
}

// A response whose connection is cut at `en` bytes of the body.
prueba::Respuesta cortada(const QByteArray& cuerpo, qint64 en) {
    prueba::Respuesta r = con_cuerpo(cuerpo);
    r.cortar_en = en;
    return r;
}

// Permission bits without the file type; 0 also stands for a file that is not there.
unsigned permisos(const QString& ruta) {
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Builds throwaway installations of both kinds under one temporary folder and checks what a
// download leaves in them. The platform is a field of Instalacion, so the Windows path runs here
// too. pendiente() takes no installation: the order it returns is shared by the tests of this
// process.
class Descarga : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Initialised from tmp, so it has to be declared after it.
    const QString imagen = tmp.filePath(QStringLiteral("apps/Dravik.AppImage"));
    const QByteArray imagen_vieja = "the AppImage that runs";

    // An AppImage whose mount is the tests' folder, so this program runs "inside" it.
    Instalacion linux_() {
        // Written anew on each call, so a loop over cases starts each one with the old image in
        // place.
        escribir(imagen, imagen_vieja);
        Instalacion i{Sistema::linux_, tmp.filePath(QStringLiteral("base")),
                      QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                      QProcessEnvironment::systemEnvironment()};
        // APPIMAGE names the file to be replaced and APPDIR the folder the running program must
        // lie in. Both go into this installation's copy of the environment, not into the one of
        // the test process.
        i.entorno.insert(QStringLiteral("APPIMAGE"), imagen);
        i.entorno.insert(QStringLiteral("APPDIR"), apoyo::carpeta_bin());
        return i;
    }
    // Creates only the folder, not the program; files that an earlier call's user left there stay.
    Instalacion windows_() {
        const QString carpeta = tmp.filePath(QStringLiteral("inst"));
        QDir().mkpath(carpeta);
        return {Sistema::windows, carpeta, carpeta + QStringLiteral("/dravik_qt.exe"),
                QProcessEnvironment::systemEnvironment()};
    }

    // Nothing of a failed or cancelled download is left, and nothing is pending.
    void sin_restos(const Instalacion& i, const char* caso) {
        SCOPED_TRACE(caso);
        EXPECT_FALSE(QFileInfo::exists(i.carpeta + QStringLiteral("/_update")));
        EXPECT_FALSE(QFileInfo::exists(imagen + QStringLiteral(".nuevo")));
        // Only the Linux installation has an old image, which must be untouched after a failure.
        if (i.sistema == Sistema::linux_) {
            EXPECT_EQ(leer(imagen), imagen_vieja);
        }
        EXPECT_FALSE(updater::pendiente());
    }

    // A download that nobody cancels; without `pct` the progress is dropped.
    static bool bajar(const Paquete& p, const Instalacion& i, std::vector<int>* pct = nullptr) {
        std::atomic<bool> cancelar{false};
        return updater::descargar(
            p,
            [pct](int n) {
                if (pct) pct->push_back(n);
            },
            cancelar, i);
    }
};

TEST_F(Descarga, ManifestOffersOnlyANewerVersion) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.1"));
    // Points the updater at case `n`. The variable belongs to the whole process, so the test
    // unsets it at its end.
    const auto publicar = [&](int n) {
        qputenv("DRAVIK_URL_MANIFIESTO",
                srv.url(QStringLiteral("/%1/version.json").arg(n)).toUtf8());
    };
    // "0.13" is not newer than the running version but "0.13.0" is: an added part counts even when
    // it is zero. "0.9" is older because parts compare as numbers, 9 below 13. The version must
    // also be a string of plain numeric parts, in a complete JSON object, in an answer without an
    // error status.
    const struct {
        const char* cuerpo;
        int status;
        const char* version;  // null: nothing offered
    } casos[] = {
        {R"({"version":"0.14","notas":"Notes","windows":{"url":"https://h/p.zip","sha256":"ab"},
            "linux":{}})",
         200, "0.14"},
        {R"({"version":"0.13.0"})", 200, "0.13.0"},
        {R"({"version":"0.13"})", 200, nullptr},
        {R"({"version":"0.9"})", 200, nullptr},
        {R"({"version":"0.14b"})", 200, nullptr},
        {R"({"notas":"no version"})", 200, nullptr},
        {R"({"version":0.14})", 200, nullptr},
        {R"(["0.14"])", 200, nullptr},
        {R"({"version":"0.14")", 200, nullptr},
        {R"({"version":"0.14"})", 500, nullptr},
    };
    // Every answer is in place before the first request: the server's threads keep copies.
    for (int n = 0; n < int(std::size(casos)); ++n) {
        // Each case has a path of its own, so no route changes while the server is answering.
        srv.ruta(QStringLiteral("/%1/version.json").arg(n),
                 prueba::Respuesta::json(casos[n].cuerpo, casos[n].status));
    }
    const Instalacion i = linux_();
    for (int n = 0; n < int(std::size(casos)); ++n) {
        const auto& c = casos[n];
        SCOPED_TRACE(c.cuerpo);
        publicar(n);
        // Leftovers of an earlier update go first, whatever the answer.
        escribir(i.carpeta + QStringLiteral("/_update/nuevo/x"), "old");
        // Put back for every case, so that each answer, refused ones included, is seen to clear
        // them.
        escribir(imagen + QStringLiteral(".nuevo"), "old");
        const std::optional<Manifiesto> m = updater::consultar(i);
        EXPECT_FALSE(QFileInfo::exists(i.carpeta + QStringLiteral("/_update")));
        EXPECT_FALSE(QFileInfo::exists(imagen + QStringLiteral(".nuevo")));
        ASSERT_EQ(m.has_value(), c.version != nullptr);
        if (m) {
            EXPECT_EQ(m->version, QString::fromLatin1(c.version));
        }
    }

    publicar(0);
    const std::optional<Manifiesto> m = updater::consultar(i);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->notas, QStringLiteral("Notes"));
    EXPECT_EQ(m->windows, (Paquete{QStringLiteral("https://h/p.zip"), QStringLiteral("ab")}));
    EXPECT_FALSE(m->linux_);  // an empty entry is no package

    // A refused connection gives no manifest, just like a bad answer.
    qputenv("DRAVIK_URL_MANIFIESTO", "https://127.0.5.1:1/version.json");  // nobody listens
    EXPECT_FALSE(updater::consultar(i));
    qunsetenv("DRAVIK_URL_MANIFIESTO");
}

TEST_F(Descarga, LinuxReplacesTheAppImageAndStartsIt) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.2"));
    // The "new version" is informe_proceso itself, so starting it proves which file ran and with
    // what surroundings.
    const QByteArray programa = apoyo::programa_informe();
    prueba::Respuesta r;
    r.cuerpo = programa;
    r.bloque = 4096;
    r.pausa = 5ms;  // several reads, so several percentages
    srv.ruta(QStringLiteral("/Dravik.AppImage"), r);

    Instalacion i = linux_();
    const QString informe = tmp.filePath(QStringLiteral("informe"));
    // Tells informe_proceso where to write its report.
    i.entorno.insert(QStringLiteral("INFORME_PROCESO"), informe);
    // A library path inside the old mount, which must not reach the new program; the value kept
    // under the _ORIG name has to take its place.
    i.entorno.insert(QStringLiteral("LD_LIBRARY_PATH"),
                     QStringLiteral("/tmp/.mount_Dravik/usr/lib"));
    i.entorno.insert(QStringLiteral("LD_LIBRARY_PATH_ORIG"), QStringLiteral("/opt/operator/lib"));

    std::vector<int> pct;
    ASSERT_TRUE(bajar({srv.url(QStringLiteral("/Dravik.AppImage")), sha256(programa)}, i, &pct));
    EXPECT_EQ(leer(imagen), programa);
    // The downloaded file must come out executable, or it could not be started.
    EXPECT_EQ(permisos(imagen), 0755u);
    EXPECT_FALSE(QFileInfo::exists(imagen + QStringLiteral(".nuevo")));
    EXPECT_EQ(updater::pendiente(), (Orden{imagen, {}}));
    // Reported only when the whole percentage changes, up to the end.
    ASSERT_GE(pct.size(), 2u);
    // Looks for a neighbouring pair where the first is not below the second; finding none means
    // the percentages strictly rise, with no repeats.
    EXPECT_TRUE(std::adjacent_find(pct.begin(), pct.end(), std::greater_equal<int>()) == pct.end());
    EXPECT_EQ(pct.back(), 100);

    ASSERT_TRUE(updater::iniciar_pendiente(i));
    EXPECT_FALSE(updater::pendiente());
    EXPECT_FALSE(updater::iniciar_pendiente(i));  // started once only
    const std::optional<apoyo::Informe> inf = apoyo::esperar_informe(informe);
    ASSERT_TRUE(inf);
    // Process and session ids are equal when the program leads a session of its own, detached from
    // that of the tests.
    EXPECT_EQ(inf->sid, inf->pid);
    EXPECT_EQ(inf->cwd, QDir::current().canonicalPath());
    EXPECT_TRUE(inf->args.isEmpty());
    EXPECT_EQ(inf->entorno.value(QStringLiteral("LD_LIBRARY_PATH")),
              QStringLiteral("/opt/operator/lib"));
    // These describe the old mount and would mislead the new program if it inherited them.
    for (const char* v : {"LD_LIBRARY_PATH_ORIG", "APPIMAGE", "APPDIR"}) {
        EXPECT_FALSE(inf->entorno.contains(QString::fromLatin1(v))) << v;
    }
}

TEST_F(Descarga, WithoutContentLengthNoProgressIsReported) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.3"));
    prueba::Respuesta r;
    r.generado = 300 * 1024;
    r.sin_longitud = true;
    srv.ruta(QStringLiteral("/p"), r);
    std::vector<int> pct;
    // The same bytes the server generates, so the digest can be worked out without fetching them.
    const QByteArray cuerpo = prueba::patron(0, r.generado);
    ASSERT_TRUE(bajar({srv.url(QStringLiteral("/p")), sha256(cuerpo)}, linux_(), &pct));
    // A percentage needs the total length; without it the download still has to be verified and
    // put in place.
    EXPECT_TRUE(pct.empty());
    EXPECT_EQ(leer(imagen), cuerpo);
}

TEST_F(Descarga, UnverifiedOrFailedDownloadsLeaveNothing) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.4"));
    const QByteArray cuerpo = "PK not really a package";
    srv.ruta(QStringLiteral("/p"), con_cuerpo(cuerpo));
    // Cut after 5 of the 23 bytes, while the digest is that of the whole body.
    srv.ruta(QStringLiteral("/cortado"), cortada(cuerpo, 5));
    const QString bien = sha256(cuerpo);
    // The same address, port and path, so the scheme is the only thing wrong.
    const QString http =
        srv.url(QStringLiteral("/p")).replace(QStringLiteral("https:"), QStringLiteral("http:"));
    const struct {
        const char* caso;
        QString url;
        QString sha;
    } casos[] = {
        {"upper-case digest", srv.url(QStringLiteral("/p")), bien.toUpper()},
        {"other digest", srv.url(QStringLiteral("/p")), sha256("something else")},
        {"no digest", srv.url(QStringLiteral("/p")), QString()},
        {"no url", QString(), bien},
        {"error status", srv.url(QStringLiteral("/missing")), bien},
        {"connection cut", srv.url(QStringLiteral("/cortado")), bien},
        {"plain http", http, bien},
    };
    for (const bool windows : {false, true}) {
        for (const auto& c : casos) {
            // Made anew for each case, so Linux gets its old image back before the next attempt.
            const Instalacion i = windows ? windows_() : linux_();
            EXPECT_FALSE(bajar({c.url, c.sha}, i)) << c.caso;
            sin_restos(i, c.caso);
        }
    }
    // Three digest cases on two systems could make six requests. Four means that some are refused
    // before anything is fetched.
    EXPECT_EQ(srv.contar(QStringLiteral("/p")), 4);  // plain http never reached it
}

// The package manager owns an installed copy: the new version is announced, nothing is
// fetched or prepared, even when asked directly.
TEST_F(Descarga, InstalledCopyIsToldButNeverReplacesItself) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.8"));
    const QByteArray cuerpo = "PK a package";
    srv.ruta(QStringLiteral("/p.zip"), con_cuerpo(cuerpo));
    const Paquete p{srv.url(QStringLiteral("/p.zip")), sha256(cuerpo)};
    srv.ruta(QStringLiteral("/version.json"),
             prueba::Respuesta::json(
                 QStringLiteral(R"({"version":"0.14","windows":{"url":"%1","sha256":"%2"}})")
                     .arg(p.url, p.sha256)
                     .toUtf8()));
    qputenv("DRAVIK_URL_MANIFIESTO", srv.url(QStringLiteral("/version.json")).toUtf8());
    Instalacion i = windows_();
    // With this file in the folder plataforma() names windows. Adding dravik.instalado below takes
    // that away again, which shows that the second file alone makes the difference.
    escribir(i.carpeta + QStringLiteral("/dravik.release"), "");
    ASSERT_EQ(updater::plataforma(i), QStringLiteral("windows"));  // until it is installed
    escribir(i.carpeta + QStringLiteral("/dravik.instalado"), "");

    const std::optional<Manifiesto> m = updater::consultar(i);
    qunsetenv("DRAVIK_URL_MANIFIESTO");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version, QStringLiteral("0.14"));
    EXPECT_FALSE(updater::plataforma(i));
    // The manifest does carry a Windows package, but an installed copy is not given it.
    EXPECT_FALSE(updater::paquete_para(*m, i));
    EXPECT_FALSE(bajar(p, i));
    // Even the direct call to descargar() must stop before its first request.
    EXPECT_EQ(srv.contar(QStringLiteral("/p.zip")), 0);
    sin_restos(i, "installed copy");
}

TEST_F(Descarga, CancelMidDownloadLeavesNothing) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.5"));
    prueba::Respuesta r;
    // 8 MiB in blocks of 16 KiB is 512 blocks; with 20 ms for each the transfer takes about ten
    // seconds, far longer than it takes to see 1 % and cancel.
    r.generado = 8 * 1024 * 1024;
    r.bloque = 16 * 1024;
    r.pausa = 20ms;
    srv.ruta(QStringLiteral("/p"), r);
    // The digest is right: only the cancel can make these fail.
    const Paquete p{srv.url(QStringLiteral("/p")), sha256(prueba::patron(0, r.generado))};
    for (const bool windows : {false, true}) {
        const Instalacion i = windows ? windows_() : linux_();
        std::atomic<bool> cancelar{false};
        std::atomic<int> visto{-1};
        // Starts as true, so the check after the join passes only if descargar() really returned
        // false.
        std::atomic<bool> ok{true};
        std::thread t([&] {
            ok = updater::descargar(
                p, [&](int n) { visto = n; }, cancelar, i);
        });
        const auto fin = std::chrono::steady_clock::now() + 60s;
        // Waits until data has arrived, so the cancel hits a running transfer and not one yet to
        // start.
        while (visto.load() < 1 && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(5ms);
        EXPECT_GE(visto.load(), 1);
        cancelar = true;
        // The thread uses `i` and the atomics by reference, so it must end before they are checked
        // or go out of scope.
        t.join();
        EXPECT_FALSE(ok.load());
        EXPECT_LT(visto.load(), 100);
        sin_restos(i, windows ? "windows" : "linux");
    }
}

TEST_F(Descarga, WindowsPackageIsUnpackedAndItsProgramFound) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.6"));
    const QByteArray exe = "MZ pretend program";
    // Packages are unpacked in inst/_update/nuevo under tmp. Four steps up from its DATA folder,
    // or three from nuevo itself, land exactly on this file, so an entry that got out would be
    // seen here.
    const QString fuera = tmp.filePath(QStringLiteral("fuera.txt"));
    // The program may lie at the top or one folder down, no deeper. One bad entry refuses the
    // whole package, even when the program beside it is good.
    const struct {
        const char* caso;
        std::vector<apoyo::EntradaZip> entradas;
        const char* programa;  // where the program is found; null: refused
    } casos[] = {
        {"top level",
         {{"dravik_qt.exe", exe, 0100755}, {"DATA/", {}, 040755}, {"DATA/a.txt", "a"}},
         "dravik_qt.exe"},
        {"one folder down",
         {{"Dravik/dravik_qt.exe", exe, 0100755}, {"Dravik/DATA/a.txt", "a"}},
         "Dravik/dravik_qt.exe"},
        {"two folders down", {{"Dravik/bin/dravik_qt.exe", exe}}, nullptr},
        {"other program", {{"otro.exe", exe}}, nullptr},
        {"parent step", {{"dravik_qt.exe", exe}, {"DATA/../../../../fuera.txt", "x"}}, nullptr},
        {"backslash parent step",
         {{"dravik_qt.exe", exe}, {"..\\..\\..\\fuera.txt", "x"}},
         nullptr},
        {"absolute name", {{"dravik_qt.exe", exe}, {fuera, "x"}}, nullptr},
        {"symbolic link", {{"dravik_qt.exe", exe}, {"DATA", "/tmp", 0120777}}, nullptr},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Instalacion i = windows_();
        const QByteArray zip = apoyo::zip(c.entradas, tmp.path());
        // A new path for each case, as the server's routes stay in place while the loop runs.
        const QString ruta = QStringLiteral("/p%1.zip").arg(++n);
        srv.ruta(ruta, con_cuerpo(zip));
        const bool ok = bajar({srv.url(ruta), sha256(zip)}, i);
        // Checked for refused packages too: a refusal that came after writing outside would not be
        // enough.
        EXPECT_FALSE(QFileInfo::exists(fuera));
        if (!c.programa) {
            EXPECT_FALSE(ok);
            sin_restos(i, c.caso);
            continue;
        }
        ASSERT_TRUE(ok);
        const QString nuevo = i.carpeta + QStringLiteral("/_update/nuevo/");
        const QString programa = nuevo + QString::fromLatin1(c.programa);
        // The order starts the unpacked program, not the installed one, and tells it which folder
        // to copy itself over.
        EXPECT_EQ(updater::pendiente(),
                  (Orden{programa, {QStringLiteral("--actualizar"), i.carpeta}}));
        EXPECT_EQ(leer(programa), exe);
        EXPECT_EQ(permisos(programa), 0755u);
        // DATA is looked for beside the program, so the folder layout of the package has to be
        // kept.
        EXPECT_EQ(leer(QFileInfo(programa).absolutePath() + QStringLiteral("/DATA/a.txt")), "a");
        // A good case leaves its unpacked folder and its order behind; sin_restos() in the next
        // refused case expects neither.
        updater::limpiar(i);
    }

    const Instalacion i = windows_();
    srv.ruta(QStringLiteral("/roto.zip"), con_cuerpo("not a zip"));
    // The digest matches, so only the unpacking can fail here.
    EXPECT_FALSE(bajar({srv.url(QStringLiteral("/roto.zip")), sha256("not a zip")}, i));
    sin_restos(i, "not a zip");
}

// The whole Windows path, run here through the platform parameter: download, start of the
// new version with --actualizar, its copy over the installation, start of the installed one.
TEST_F(Descarga, WindowsHandOverEndToEnd) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.5.7"));
    const QByteArray exe = apoyo::programa_informe();
    // The package brings a config.ini of its own, to see that it does not replace the operator's.
    const QByteArray zip = apoyo::zip({{"Dravik/dravik_qt.exe", exe, 0100755},
                                       {"Dravik/config.ini", "[DEFAULTS]\nfactory=1\n"},
                                       {"Dravik/DATA/nuevo.txt", "new"}},
                                      tmp.path());
    srv.ruta(QStringLiteral("/dravik.zip"), con_cuerpo(zip));

    Instalacion viejo = windows_();
    escribir(viejo.ejecutable, "old program");
    escribir(viejo.carpeta + QStringLiteral("/config.ini"), "[DEFAULTS]\nmine=1\n");
    const QString informe1 = tmp.filePath(QStringLiteral("informe1"));
    viejo.entorno.insert(QStringLiteral("INFORME_PROCESO"), informe1);
    ASSERT_TRUE(bajar({srv.url(QStringLiteral("/dravik.zip")), sha256(zip)}, viejo));
    // Copied before the start, because iniciar_pendiente() clears the order and its program path
    // is needed below.
    const std::optional<Orden> orden = updater::pendiente();
    ASSERT_TRUE(orden);
    ASSERT_TRUE(updater::iniciar_pendiente(viejo));
    const std::optional<apoyo::Informe> inf1 = apoyo::esperar_informe(informe1);
    ASSERT_TRUE(inf1);
    EXPECT_EQ(inf1->args, QStringList({QStringLiteral("--actualizar"), viejo.carpeta}));

    // What the started version does with those arguments.
    Instalacion nuevo = viejo;
    // From here on the test plays the new version, running from the unpacked folder.
    nuevo.ejecutable = orden->programa;
    // A second report file: the first one already exists, so waiting on it would return at once
    // with the old report.
    const QString informe2 = tmp.filePath(QStringLiteral("informe2"));
    nuevo.entorno.insert(QStringLiteral("INFORME_PROCESO"), informe2);
    const updater::Traspaso t = updater::aplicar(viejo.carpeta, nuevo, {3, 10ms});
    // Nothing holds the installed files here, so the first attempt has to succeed.
    EXPECT_EQ(t.intentos, 1);
    EXPECT_TRUE(t.copiado);
    EXPECT_TRUE(t.iniciado);
    const std::optional<apoyo::Informe> inf2 = apoyo::esperar_informe(informe2);
    ASSERT_TRUE(inf2);
    // The installed program is started in its own folder, not in the one the tests run in.
    EXPECT_EQ(inf2->cwd, QDir(viejo.carpeta).canonicalPath());
    EXPECT_EQ(leer(viejo.ejecutable), exe);
    // The operator's settings survive, while the program and DATA come from the package.
    EXPECT_EQ(leer(viejo.carpeta + QStringLiteral("/config.ini")), "[DEFAULTS]\nmine=1\n");
    EXPECT_EQ(leer(viejo.carpeta + QStringLiteral("/DATA/nuevo.txt")), "new");
}

}  // namespace

namespace {

// Manifest fields are checked before anything of them is used: an over-long version is no
// version, over-long notes are cut, an over-long address or digest is no address or digest,
// and a manifest far larger than any is not read at all.
TEST_F(Descarga, ManifestFieldsAreCheckedForFormAndLength) {
    prueba::ServidorHttps srv(QStringLiteral("127.14.3.1"));
    const Instalacion i = linux_();
    // Replaces the one route and sets the variable only for the call, so a failed check cannot
    // leave it behind for later tests.
    const auto consultar = [&](const QByteArray& cuerpo) {
        srv.ruta(QStringLiteral("/version.json"), prueba::Respuesta::json(cuerpo));
        qputenv("DRAVIK_URL_MANIFIESTO", srv.url(QStringLiteral("/version.json")).toUtf8());
        auto m = updater::consultar(i);
        qunsetenv("DRAVIK_URL_MANIFIESTO");
        return m;
    };
    // Grows by ".1" until it is just past the limit. Every part is a valid number and the version
    // would be newer, so only its length can refuse it.
    QByteArray larga = "1";
    while (larga.size() <= updater::LARGO_VERSION) larga += ".1";
    EXPECT_FALSE(consultar(R"({"version":")" + larga + R"("})"));
    QByteArray enorme = "1";
    while (enorme.size() < 2 * 1024 * 1024) enorme += ".1";
    EXPECT_FALSE(consultar(R"({"version":")" + enorme + R"("})"));

    const QByteArray notas(10000, 'n');
    // The prefix alone has 10 characters, so the address is 10 over the limit.
    const QByteArray url = "https://h/" + QByteArray(updater::LARGO_URL, 'u');
    // The Linux digest has 65 characters, one more than a SHA-256 in hex; the Windows one has 64
    // and must be kept. A bad entry for one system does not spoil the other.
    const auto m = consultar(R"({"version":"99.0","notas":")" + notas + R"(","linux":{"url":")" +
                             url + R"(","sha256":")" + QByteArray(65, 'a') +
                             R"("},"windows":{"url":"https://h/w.zip",)"
                             R"("sha256":")" +
                             QByteArray(64, 'b') + R"("}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version, QStringLiteral("99.0"));
    EXPECT_EQ(m->notas.size(), updater::LARGO_NOTAS);
    // The ellipsis counts towards the limit: it is the last of the LARGO_NOTAS characters, not one
    // more.
    EXPECT_TRUE(m->notas.endsWith(QChar(0x2026)));
    // The entry stays with both fields empty, unlike an empty entry, which gives no package.
    // descargar() refuses a package that lacks its address or its digest.
    ASSERT_TRUE(m->linux_);
    EXPECT_TRUE(m->linux_->url.isEmpty());
    EXPECT_TRUE(m->linux_->sha256.isEmpty());
    EXPECT_EQ(m->windows,
              (Paquete{QStringLiteral("https://h/w.zip"), QString(64, QLatin1Char('b'))}));
}

// A package past any package's size is stopped there (or refused at once when its length
// says so), and leaves nothing; a full disk is told as such.
TEST_F(Descarga, ThePackageHasACeilingAndAFullDiskIsTold) {
    prueba::ServidorHttps srv(QStringLiteral("127.14.3.2"));
    srv.ruta(QStringLiteral("/sin-fin"), prueba::Respuesta::sin_fin());
    // One byte over the limit is enough to be refused. The endless answer has to be stopped by
    // counting what arrives.
    srv.ruta(QStringLiteral("/enorme"), prueba::Respuesta::enorme(updater::LIMITE_PAQUETE + 1));
    const QByteArray cuerpo(300 * 1024, 'p');
    srv.ruta(QStringLiteral("/bien"), con_cuerpo(cuerpo));
    std::atomic<bool> cancelar{false};
    for (const char* ruta : {"/enorme", "/sin-fin"}) {
        SCOPED_TRACE(ruta);
        const Instalacion i = linux_();
        // Reset for each case, so the reason checked below must come from this call.
        FalloDescarga fallo = FalloDescarga::ninguno;
        // The digest would not match either, but the size has to be the reason given.
        EXPECT_FALSE(updater::descargar({srv.url(QString::fromLatin1(ruta)), sha256("x")}, {},
                                        cancelar, i, &fallo));
        EXPECT_EQ(fallo, FalloDescarga::demasiado_grande);
        sin_restos(i, ruta);
    }
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "windows" : "linux");
        const Instalacion i = windows ? windows_() : linux_();
        // Where each system writes while downloading: the ZIP inside _update, or the new image
        // beside the old one.
        const QString destino = windows ? i.carpeta + QStringLiteral("/_update/paquete.zip")
                                        : imagen + QStringLiteral(".nuevo");
        QDir().mkpath(QFileInfo(destino).absolutePath());
        // /dev/full fails each write as a disk without space does, so the download meets a full
        // disk without filling one.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), destino));
        FalloDescarga fallo = FalloDescarga::ninguno;
        // Address, digest and size are all good, so only the writing can fail.
        EXPECT_FALSE(updater::descargar({srv.url(QStringLiteral("/bien")), sha256(cuerpo)}, {},
                                        cancelar, i, &fallo));
        EXPECT_EQ(fallo, FalloDescarga::disco_lleno);
        // The link must be gone as well: its target exists, so exists() would still find it.
        sin_restos(i, "disk full");
    }
}

}  // namespace
