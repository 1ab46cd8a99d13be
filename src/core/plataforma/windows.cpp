/*
 * Answers the platform questions with Win32, the C runtime and Qt: text gets CR LF line ends, and
 * programs are started detached through QProcess.
 */
#include <io.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <iterator>

#include "core/plataforma/plataforma.h"

namespace plataforma {

Sistema actual() {
    return Sistema::windows;
}

QString ejecutable() {
    wchar_t buf[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
    // The call returns 0 on failure and the buffer size when the path was cut short; neither
    // leaves a usable path.
    if (n == 0 || n >= std::size(buf)) return {};
    const QFileInfo f(QDir::fromNativeSeparators(QString::fromWCharArray(buf, int(n))));
    const QString real = f.canonicalFilePath();
    return real.isEmpty() ? f.absoluteFilePath() : real;
}

bool en_paquete(const QString&) {
    return false;
}

QString datos_del_usuario() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/dravik");
}

bool a_disco(int fd) {
    return _commit(fd) == 0;
}

QByteArray ruta_para_c(const QString& ruta) {
    return ruta.toUtf8();  // libzip takes UTF-8 names here
}

QString con_fines_de_linea(const QString& texto) {
    // Every '\n' is replaced, even after a '\r', so the text must come with bare '\n': "a\r\n"
    // would turn into "a\r\r\n".
    return QString(texto).replace(QLatin1Char('\n'), u"\r\n");
}

QStringList rutas_que_casan(const char*) {
    return {};
}

bool iniciar_separado(const QString& programa, const QStringList& argumentos,
                      const QString& carpeta, const QProcessEnvironment& entorno) {
    QProcess p;
    p.setProgram(programa);
    p.setArguments(argumentos);
    p.setWorkingDirectory(carpeta);
    p.setProcessEnvironment(entorno);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
        // Added to the flags QProcess has already set: the program does not inherit our console
        // and leads its own group.
        a->flags |= DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
    });
    return p.startDetached();
}

// Nothing to do: this system's allocator is left to itself.
void devolver_memoria() {}

}  // namespace plataforma
