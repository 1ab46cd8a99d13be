#pragma once
// Starting another program on its own, as the updater hands over to a new version.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace updater {

// A command line: the program's absolute path and its arguments.
struct Orden {
    QString programa;
    QStringList argumentos;
    bool operator==(const Orden&) const = default;
};

// The environment a started version gets: `inicial` (what this process was started with)
// without what our packaging set up for this one run.
//  - LD_LIBRARY_PATH: the AppImage's launcher saves the operator's value in
//    LD_LIBRARY_PATH_ORIG before pointing it into its mount; that saved value is given back,
//    and without a saved value the variable is removed.
//  - The child sets up its own run-time environment afresh: the variables that describe this
//    run's package (APPDIR, APPIMAGE, ARGV0, OWD of the AppImage runtime, and the resource
//    folder DRAVIK_RESOURCE_DIR) are removed, because launchers take an inherited APPDIR as
//    their own and would load libraries from our mount, which vanishes when we exit.
QProcessEnvironment entorno_para_hijo(const QProcessEnvironment& inicial);

// Starts `orden` detached: on POSIX it leads a new session and process group (setsid) with
// no controlling terminal and is not our child (nothing to reap); on Windows it is detached
// from the console. Standard streams are the null device; `carpeta` is the working folder;
// `entorno` is its whole environment. No descriptor of ours is inherited. True when the
// program was started.
bool iniciar_separado(const Orden& orden, const QString& carpeta,
                      const QProcessEnvironment& entorno);

}  // namespace updater
