// Which installations update themselves, the hand-over copy, and the detached start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>

#include "core/updater/updater.h"
#include "updater/apoyo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apoyo::escribir;
using apoyo::leer;
using updater::Instalacion;
using updater::Orden;
using updater::Sistema;

// Goes through UTF-8 bytes, which is what a path holds on Linux, so names with other letters
// survive the change of type.
fs::path fsp(const QString& s) {
    return fs::path(s.toStdString());
}

// Resolves the /proc link to the real path of the running test program. The Linux cases use it as
// the program's own path, so the APPDIR they give decides whether the program counts as being
// inside its AppImage.
QString yo() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Each case describes an installation by system, folder, program path and environment, and asks
// twice: which platform it updates as, and which package of the manifest it takes. The two answers
// must agree, so a case with no platform has no package either.
TEST(Plataforma, OnlyAnInstalledReleaseUpdatesItself) {
    QTemporaryDir tmp;
    const QString imagen = tmp.filePath(QStringLiteral("apps/Dravik.AppImage"));
    escribir(imagen, "appimage");
    // Stays empty. It serves as a Windows build tree with no release marker, and as the APPDIR of
    // some other AppImage that does not contain the running program.
    QDir().mkpath(tmp.filePath(QStringLiteral("otro")));
    escribir(tmp.filePath(QStringLiteral("win/dravik.release")), "");
    escribir(tmp.filePath(QStringLiteral("ro/Dravik.AppImage")), "appimage");
    // A copy the package manager put in place, even with the Windows release marker.
    escribir(tmp.filePath(QStringLiteral("paquete/dravik.release")), "");
    escribir(tmp.filePath(QStringLiteral("paquete/dravik.instalado")), "");
    escribir(tmp.filePath(QStringLiteral("paquete/dravik_qt")), "");
    // Starts from an empty environment, so an APPIMAGE or APPDIR set where the tests run cannot
    // change a result.
    const auto env = [](std::initializer_list<std::pair<const char*, QString>> vars) {
        QProcessEnvironment e;
        for (const auto& [k, v] : vars) e.insert(QString::fromLatin1(k), v);
        return e;
    };
    const QString bin = apoyo::carpeta_bin();
    // The two packages hold different values, so a mix-up between Windows and Linux shows as a
    // failed comparison.
    const Manifiesto m{QStringLiteral("0.14"),
                       {},
                       Paquete{QStringLiteral("w"), QStringLiteral("1")},
                       Paquete{QStringLiteral("l"), QStringLiteral("2")}};
    struct Caso {
        const char* caso;
        Instalacion inst;
        const char* plataforma;  // null: nothing
        std::optional<Paquete> paquete;
    };
    // The Linux refusals mostly change one condition of the accepted case: no variables at all, an
    // APPDIR that does not hold the program, or an APPIMAGE that is not a file. A variable
    // inherited from a parent process is therefore not enough to update.
    std::vector<Caso> casos = {
        {"windows with the marker",
         {Sistema::windows, tmp.path(), tmp.filePath(QStringLiteral("win/dravik_qt.exe")), {}},
         "windows",
         m.windows},
        {"windows build tree",
         {Sistema::windows, tmp.path(), tmp.filePath(QStringLiteral("otro/dravik_qt.exe")), {}},
         nullptr,
         std::nullopt},
        {"linux inside its AppImage",
         {Sistema::linux_, tmp.path(), yo(), env({{"APPIMAGE", imagen}, {"APPDIR", bin}})},
         "linux",
         m.linux_},
        {"linux outside an AppImage",
         {Sistema::linux_, tmp.path(), yo(), env({})},
         nullptr,
         std::nullopt},
        {"APPIMAGE inherited from another AppImage",
         {Sistema::linux_, tmp.path(), yo(),
          env({{"APPIMAGE", imagen}, {"APPDIR", tmp.filePath(QStringLiteral("otro"))}})},
         nullptr,
         std::nullopt},
        {"APPIMAGE names no file",
         {Sistema::linux_, tmp.path(), yo(),
          env({{"APPIMAGE", imagen + QStringLiteral("x")}, {"APPDIR", bin}})},
         nullptr,
         std::nullopt},
        {"installed by a package manager",
         {Sistema::windows, tmp.path(), tmp.filePath(QStringLiteral("paquete/dravik_qt.exe")), {}},
         nullptr,
         std::nullopt},
        // Even run from what looks like its own AppImage, which alone would update.
        {"installed by a package manager, on Linux",
         {Sistema::linux_, tmp.path(), tmp.filePath(QStringLiteral("paquete/dravik_qt")),
          env({{"APPIMAGE", imagen}, {"APPDIR", tmp.filePath(QStringLiteral("paquete"))}})},
         nullptr,
         std::nullopt},
        {"other system",
         {Sistema::otro, tmp.path(), yo(), env({{"APPIMAGE", imagen}, {"APPDIR", bin}})},
         nullptr,
         std::nullopt},
    };
    // Without write permission on its folder the AppImage could not be replaced, so no update is
    // offered. Root passes that permission check anyway, which would turn the expected refusal
    // into an acceptance, hence the case is added only for other users.
    if (::geteuid() != 0) {  // root may write anywhere
        QFile::setPermissions(tmp.filePath(QStringLiteral("ro")),
                              QFile::ReadOwner | QFile::ExeOwner);
        casos.push_back({"AppImage in a folder we may not write",
                         {Sistema::linux_, tmp.path(), yo(),
                          env({{"APPIMAGE", tmp.filePath(QStringLiteral("ro/Dravik.AppImage"))},
                               {"APPDIR", bin}})},
                         nullptr,
                         std::nullopt});
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const std::optional<QString> p = updater::plataforma(c.inst);
        // A missing platform is compared as "-" on both sides, so a failure prints readable text.
        EXPECT_EQ(p.value_or(QStringLiteral("-")),
                  c.plataforma ? QString::fromLatin1(c.plataforma) : QStringLiteral("-"));
        EXPECT_EQ(updater::paquete_para(m, c.inst), c.paquete);
    }
    // Removing a file needs write permission on its folder, so without this the temporary
    // directory could not delete the AppImage inside when it is destroyed.
    QFile::setPermissions(tmp.filePath(QStringLiteral("ro")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The saved LD_LIBRARY_PATH_ORIG takes the place of LD_LIBRARY_PATH and then disappears. With
// nothing saved, LD_LIBRARY_PATH is dropped: the mounted /tmp/.mount_x/usr/lib must not reach the
// child. A saved but empty value still counts as saved and gives a variable that is set and empty.
// The variables tied to the AppImage go, and others such as HOME and DISPLAY pass unchanged.
TEST(Entorno, StartedVersionGetsTheOperatorsEnvironment) {
    const auto env = [](std::initializer_list<std::pair<const char*, const char*>> vars) {
        QProcessEnvironment e;
        for (const auto& [k, v] : vars) e.insert(QString::fromLatin1(k), QString::fromLatin1(v));
        return e;
    };
    const struct {
        QProcessEnvironment inicial, hijo;
    } casos[] = {
        {env({{"LD_LIBRARY_PATH", "/tmp/.mount_x/usr/lib"},
              {"LD_LIBRARY_PATH_ORIG", "/opt/lib"},
              {"HOME", "/home/op"}}),
         env({{"LD_LIBRARY_PATH", "/opt/lib"}, {"HOME", "/home/op"}})},
        {env({{"LD_LIBRARY_PATH", "/tmp/.mount_x/usr/lib"}, {"HOME", "/home/op"}}),
         env({{"HOME", "/home/op"}})},
        {env({{"LD_LIBRARY_PATH_ORIG", ""}}), env({{"LD_LIBRARY_PATH", ""}})},
        {env({{"APPDIR", "/tmp/.mount_x"},
              {"APPIMAGE", "/home/op/D.AppImage"},
              {"ARGV0", "D"},
              {"OWD", "/home/op"},
              {"DRAVIK_RESOURCE_DIR", "/tmp/.mount_x/share"},
              {"DISPLAY", ":0"}}),
         env({{"DISPLAY", ":0"}})},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(updater::entorno_para_hijo(c.inicial).toStringList(), c.hijo.toStringList());
    }
}

// Starts a helper program that writes what it sees of itself (ids, folder, descriptors, arguments,
// environment) to the path in INFORME_PROCESO. The test waits for that report and compares it with
// what was asked for.
TEST(Separado, OwnSessionNullStreamsChosenFolderGivenEnvironment) {
    QTemporaryDir tmp;
    const QString informe = tmp.filePath(QStringLiteral("informe"));
    const QString marca = tmp.filePath(QStringLiteral("marca"));
    const QString carpeta = tmp.filePath(QStringLiteral("trabajo"));
    QDir().mkpath(carpeta);
    // Opened without close-on-exec, as careless code elsewhere might: it must not leak.
    const int fd = ::open(QFile::encodeName(marca).constData(), O_CREAT | O_RDWR, 0600);
    // Descriptors 0 to 2 are expected to be /dev/null in the child, so the marker has to sit above
    // them for a leak to be told apart.
    ASSERT_GE(fd, 3);
    // Holds just these two variables. The exact comparison at the end then proves that nothing
    // from the test's own environment was added.
    QProcessEnvironment e;
    e.insert(QStringLiteral("INFORME_PROCESO"), informe);
    e.insert(QStringLiteral("SOLO"), QStringLiteral("this"));
    const Orden orden{apoyo::carpeta_bin() + QStringLiteral("/informe_proceso"),
                      {QStringLiteral("uno"), QStringLiteral("dos tres")}};
    ASSERT_TRUE(updater::iniciar_separado(orden, carpeta, e));
    // The marker is closed only after this wait, so it is open for the whole start and could
    // really be inherited.
    const std::optional<apoyo::Informe> inf = apoyo::esperar_informe(informe);
    ::close(fd);
    ASSERT_TRUE(inf);
    // A process whose session id equals its own pid leads that session. Together with a session
    // different from the test's and no controlling terminal, this means that closing the
    // operator's terminal does not hang up the new program.
    EXPECT_EQ(inf->sid, inf->pid);
    EXPECT_EQ(inf->pgid, inf->pid);
    EXPECT_NE(inf->sid, ::getsid(0));
    EXPECT_FALSE(inf->tty);
    // Canonical on the expected side too, since the temporary folder may be reached through a
    // symbolic link while a process's working folder is reported resolved.
    EXPECT_EQ(inf->cwd, QDir(carpeta).canonicalPath());
    for (int n = 0; n <= 2; ++n) EXPECT_EQ(inf->fds.value(n), QStringLiteral("/dev/null")) << n;
    for (auto it = inf->fds.begin(); it != inf->fds.end(); ++it) {
        EXPECT_NE(it.value(), QDir(marca).canonicalPath()) << "fd " << it.key();
    }
    EXPECT_EQ(inf->args, orden.argumentos);
    EXPECT_EQ(inf->entorno.toStringList(), e.toStringList());

    // Failures are told, not hidden.
    EXPECT_FALSE(updater::iniciar_separado({tmp.filePath(QStringLiteral("no-such-program")), {}},
                                           carpeta, e));
    // The program exists here and only the folder is missing: the start has to fail rather than
    // run the program in some other folder.
    EXPECT_FALSE(
        updater::iniciar_separado(orden, tmp.filePath(QStringLiteral("no-such-folder")), e));
}

// Lays out an installation with the unpacked new version inside it, under _update/nuevo, so the
// source of the copy lies within its destination. The tests then run the hand-over as if they were
// that new version.
class Aplicar : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    const QString inst = tmp.filePath(QStringLiteral("inst"));
    const QString nuevo = inst + QStringLiteral("/_update/nuevo");
    const QString informe = tmp.filePath(QStringLiteral("informe"));
    // The bytes of the reporting helper. Written as dravik_qt.exe, they let a test learn from the
    // report whether and how the program was started.
    const QByteArray programa = apoyo::programa_informe();

    // Describes the new version running from its unpacked folder. It says Windows for the file
    // name dravik_qt.exe, though the file is a program this system can run. LD_LIBRARY_PATH is set
    // and its saved original removed, whatever the test's own environment holds, so the started
    // program must end up without the variable.
    Instalacion nueva_version() {
        Instalacion i{Sistema::windows, inst, nuevo + QStringLiteral("/dravik_qt.exe"),
                      QProcessEnvironment::systemEnvironment()};
        i.entorno.insert(QStringLiteral("INFORME_PROCESO"), informe);
        i.entorno.insert(QStringLiteral("LD_LIBRARY_PATH"),
                         QStringLiteral("/tmp/.mount_x/usr/lib"));
        i.entorno.remove(QStringLiteral("LD_LIBRARY_PATH_ORIG"));
        return i;
    }
    // The mode is set after writing. Files that will be started need 0755, because the default
    // 0644 is not executable.
    void poner(const QString& ruta, const QByteArray& datos, fs::perms modo = fs::perms(0644)) {
        escribir(ruta, datos);
        fs::permissions(fsp(ruta), modo);
    }
};

TEST_F(Aplicar, CopiesAllButTheOperatorsDataAndDeletesNothing) {
    // The installation as the operator has it.
    poner(inst + QStringLiteral("/dravik_qt.exe"), "old program", fs::perms(0755));
    // This file, IMAGES and DATABASE belong to the operator: the copies in the new version must
    // neither replace them nor add to them. DATA and the libraries are merged instead, with new
    // files added, same names replaced and old ones kept.
    poner(inst + QStringLiteral("/config.ini"), "mine");
    poner(inst + QStringLiteral("/IMAGES/EA1AAA.png"), "photo");
    poner(inst + QStringLiteral("/DATABASE/logbook.db3"), "contacts");
    poner(inst + QStringLiteral("/DATA/old.txt"), "kept");
    poner(inst + QStringLiteral("/only_old.dll"), "kept");
    poner(inst + QStringLiteral("/lib.dll"), "old lib");
    // The unpacked new version.
    poner(nuevo + QStringLiteral("/dravik_qt.exe"), programa, fs::perms(0755));
    poner(nuevo + QStringLiteral("/config.ini"), "factory");
    // On a file system that tells case apart this would land beside config.ini as a second file.
    // Its absence afterwards shows that the protected name is matched without regard to case.
    poner(nuevo + QStringLiteral("/Config.INI"), "factory");
    poner(nuevo + QStringLiteral("/IMAGES/x.png"), "x");
    poner(nuevo + QStringLiteral("/DATABASE/logbook.db3"), "empty");
    poner(nuevo + QStringLiteral("/DATA/new.txt"), "new");
    poner(nuevo + QStringLiteral("/DATA/fonts/a.ttf"), "font");
    poner(nuevo + QStringLiteral("/lib.dll"), "new lib", fs::perms(0750));
    // Ten days back, so a time carried over from the source cannot be confused with the moment of
    // the copy.
    const auto hora = fs::file_time_type::clock::now() - std::chrono::hours(240);
    fs::last_write_time(fsp(nuevo + QStringLiteral("/lib.dll")), hora);

    // Up to three attempts are allowed; nothing is in the way here, so the first must be enough.
    const updater::Traspaso t = updater::aplicar(inst, nueva_version(), {3, 10ms});
    EXPECT_EQ(t.intentos, 1);
    EXPECT_TRUE(t.copiado);
    EXPECT_TRUE(t.iniciado);

    const struct {
        const char* ruta;
        QByteArray datos;  // empty: must not exist
    } esperado[] = {
        {"config.ini", "mine"},
        {"Config.INI", {}},
        {"IMAGES/EA1AAA.png", "photo"},
        {"IMAGES/x.png", {}},
        {"DATABASE/logbook.db3", "contacts"},
        {"DATA/old.txt", "kept"},
        {"DATA/new.txt", "new"},
        {"DATA/fonts/a.ttf", "font"},
        {"only_old.dll", "kept"},
        {"lib.dll", "new lib"},
        {"dravik_qt.exe", programa},
        {"lib.dll.dravik-nuevo", {}},
    };
    for (const auto& e : esperado) {
        const QString r = inst + QLatin1Char('/') + QString::fromLatin1(e.ruta);
        if (e.datos.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(r)) << e.ruta;
        } else {
            EXPECT_EQ(leer(r), e.datos) << e.ruta;
        }
    }
    const fs::path lib = fsp(inst + QStringLiteral("/lib.dll"));
    // The installed lib.dll had 0644 and the new one 0750, so this mode can only have come from
    // the new file.
    EXPECT_EQ(fs::status(lib).permissions(), fs::perms(0750));
    EXPECT_EQ(fs::last_write_time(lib), hora);

    // The old dravik_qt.exe was plain text and could not have written a report. One arriving means
    // that the replaced program was started, from the installation folder and in its own session.
    const std::optional<apoyo::Informe> inf = apoyo::esperar_informe(informe);
    ASSERT_TRUE(inf);
    EXPECT_EQ(inf->cwd, QDir(inst).canonicalPath());
    EXPECT_EQ(inf->sid, inf->pid);
    EXPECT_TRUE(inf->args.isEmpty());
    EXPECT_FALSE(inf->entorno.contains(QStringLiteral("LD_LIBRARY_PATH")));
}

// A failed update must still leave the operator with a running program. The installed one is
// already the helper here, so it can report even though the copy never completes.
TEST_F(Aplicar, StartsTheInstalledProgramEvenWhenNoAttemptCompletes) {
    poner(inst + QStringLiteral("/dravik_qt.exe"), programa, fs::perms(0755));
    poner(nuevo + QStringLiteral("/dravik_qt.exe"), programa, fs::perms(0755));
    poner(nuevo + QStringLiteral("/lib.dll"), "new lib");
    // A file cannot replace a folder that is not empty: every attempt fails.
    poner(inst + QStringLiteral("/lib.dll/in_the_way"), "x");

    const updater::Traspaso t = updater::aplicar(inst, nueva_version(), {3, 10ms});
    EXPECT_EQ(t.intentos, 3);
    EXPECT_FALSE(t.copiado);
    EXPECT_TRUE(t.iniciado);
    EXPECT_TRUE(apoyo::esperar_informe(informe));
    // The new bytes had a temporary name next to their target. After the last failure that file
    // must be gone as well.
    EXPECT_FALSE(QFileInfo::exists(inst + QStringLiteral("/lib.dll.dravik-nuevo")));
}

}  // namespace
