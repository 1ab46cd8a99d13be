#pragma once
// The INI document behind config.ini, which operators also edit by hand.
//
// What it keeps: sections and keys in the order in which they were first read or set, the
// case of every name, keys and sections the program does not know, lines it does not
// understand (in their place), and lines before the first section (written back first,
// without a header). What it drops: comments (whole lines starting with `#` or `;`, and the
// rest of a line from a `;` that follows white space), empty lines, a leading byte-order
// mark and the spacing around separators: a key is written `key = value` and every section
// is followed by one empty line. Both `=` and `:` separate a key from its value, the first
// one on the line wins. A key given twice in a section keeps its first place and its last
// value, as an operator who appends a line expects; a section given twice is one section.
// Values are literal text (`%` included); a line break in a value set by the program
// becomes a space, so no value can add lines of its own. Names are found through hash
// indexes, so reading and setting stay linear in the size of the file.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniDocumento {
public:
    IniDocumento();
    static IniDocumento desde_texto(const QString& texto);
    // Nothing when the file cannot be read. The text is UTF-8; bytes that are not valid
    // UTF-8 (a file saved by a Latin-1 editor) are read as Latin-1, so no character is lost.
    static std::optional<IniDocumento> leer(const QString& ruta);
    static QString decodificar(const QByteArray& datos);

    QString texto() const;
    // Writes UTF-8. Replaces the file whole through a temporary file in the same folder (flushed
    // and synced, then renamed over it): when that fails the previous file stays as it was.
    bool escribir(const QString& ruta) const;

    bool tiene_seccion(const QString& seccion) const;
    // The named sections, in order.
    QStringList secciones() const;
    QStringList claves(const QString& seccion) const;
    std::optional<QString> valor(const QString& seccion, const QString& clave) const;

    // Sets a key, adding it at the end of its section and the section at the end of the
    // document when missing.
    void poner(const QString& seccion, const QString& clave, const QString& valor);
    // True when the key was there.
    bool quitar(const QString& seccion, const QString& clave);
    // Appends the sections that are missing, in the given order.
    void asegurar_secciones(const QStringList& nombres);

private:
    struct Linea {
        bool es_clave = false;
        QString clave;
        QString valor;  // the whole line when it is not a key
    };
    struct Seccion {
        QString nombre;  // empty for the lines before the first section
        std::vector<Linea> lineas;
        QHash<QString, size_t> claves;  // key -> its place in `lineas`
        void reindexar();
    };

    Seccion* buscar(const QString& nombre);
    const Seccion* buscar(const QString& nombre) const;
    // The index of the section, added at the end when missing.
    size_t indice(const QString& nombre);
    static void poner_en(Seccion& s, const QString& clave, const QString& valor);

    std::vector<Seccion> secciones_;  // [0] holds the lines before the first section
    QHash<QString, size_t> indices_;  // section name -> its place in `secciones_`
};
