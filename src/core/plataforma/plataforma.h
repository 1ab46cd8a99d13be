#pragma once
// What differs between the operating systems the program runs on. Every branch on the
// system lives in the units of this folder, one a system; the rest of the code asks here.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace plataforma {

enum class Sistema { windows, linux_, macos, otro };
Sistema actual();

// The running program's file, absolute with links resolved; empty where the system does
// not tell (the caller falls back on the command line).
QString ejecutable();

// The program in `carpeta` runs from a packaged application (a macOS bundle), so its data
// live in the user's folder even if `carpeta` could be written.
bool en_paquete(const QString& carpeta);

// The folder of the user's data when the program's own folder cannot hold them.
QString datos_del_usuario();

// Waits until what was written through `fd` is on the disk.
bool a_disco(int fd);

// A path as C libraries take it (libzip).
QByteArray ruta_para_c(const QString& ruta);

// Text written to a file: the system's line end for every '\n'.
QString con_fines_de_linea(const QString& texto);

// The paths of the file system that match a glob pattern, in its order.
QStringList rutas_que_casan(const char* patron);

// Gives the system back the pages the memory allocator holds free between live blocks,
// which it keeps otherwise (a heap fragmented by building the window stays that size).
void devolver_memoria();

// Starts a program on its own (see updater::iniciar_separado).
bool iniciar_separado(const QString& programa, const QStringList& argumentos,
                      const QString& carpeta, const QProcessEnvironment& entorno);

}  // namespace plataforma
