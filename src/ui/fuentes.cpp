/*
 * Registers a folder of fonts, first by handing the whole folder to fontconfig, then, if a
 * required family is still not listed, file by file through QFontDatabase. Both ways end in the
 * same check of family names.
 */
#include "ui/fuentes.h"

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <algorithm>

namespace {

const QStringList& familias() {
    static const QStringList f = {QStringLiteral("IBM Plex Sans"), QStringLiteral("IBM Plex Mono")};
    return f;
}

bool todas_presentes() {
    const QStringList hay = QFontDatabase::families();
    return std::all_of(familias().cbegin(), familias().cend(),
                       [&hay](const QString& f) { return hay.contains(f); });
}

}  // namespace

bool registrar_fuentes(const QString& carpeta) {
    const QDir dir(carpeta);
    // The toolkit lists fontconfig's fonts when it first needs them; added before that, the
    // folder's fonts are among them.
    const QByteArray ruta = QFile::encodeName(dir.absolutePath());
    if (FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(ruta.constData())) &&
        todas_presentes()) {
        return true;
    }
    // The result of each call is not looked at, because the check below decides on the families
    // and not on the files.
    for (const QString& f : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(dir.filePath(f));
    }
    return todas_presentes();
}
