#pragma once
// A streaming reader of comma-separated text with double-quote quoting (RFC 4180, read
// leniently the way common CSV readers do): a quote opens a quoted field only at the start
// of a field, "" inside it is one quote, a quote inside an unquoted field is a plain
// character, text after a closing quote joins the field, a line break inside quotes
// belongs to the field, CR LF counts as LF, a file ending inside quotes ends the field.
// Memory stays bounded by one block plus the longest row.
#include <QFile>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

class LectorCsv {
public:
    // False only when no row of the file can hold a field equal to `campo`, read in blocks of
    // `bloque` bytes without splitting rows. A field stands in the file byte for byte except
    // where quoting changed it: "" became one quote and CR LF inside quotes became LF (so a
    // `campo` with a quote or a line break is never ruled out), or a closing quote was dropped
    // between the field's two parts ("CX"1AA reads CX1AA). So false means: the bytes of
    // `campo` occur nowhere, nor do they with one quote put between two of them. An empty
    // `campo`, or a file that cannot be read, gives true.
    static bool puede_contener(const QString& ruta, std::string_view campo,
                               size_t bloque = 1 << 18);

    // A row longer than this is an error (most likely an unclosed quote).
    static constexpr size_t LIMITE_FILA = 1 << 20;

    explicit LectorCsv(const QString& ruta, size_t bloque = 1 << 20);
    bool abierto() const { return abierto_; }

    enum class Resultado { fila, fin, error };
    // The next row, an empty line giving no fields. Only the first `max_campos` fields are
    // split out. The fields are bytes as in the file (quotes removed) and stay valid until
    // the next call.
    Resultado siguiente(std::vector<std::string_view>& campos, size_t max_campos = SIZE_MAX);
    // Every field of the row that siguiente() returned last.
    void completar(std::vector<std::string_view>& campos);

private:
    // Exact reading of the row starting at `desde`: its end (after the line break), or 0
    // when the buffer ends first and more may come.
    size_t analizar(size_t desde, std::vector<std::string_view>& campos, size_t max_campos);
    void dividir(size_t desde, size_t hasta, std::vector<std::string_view>& campos,
                 size_t max_campos) const;
    // Moves the unread bytes to the front and reads more; false when nothing more came.
    bool rellenar();
    // More bytes, or a clean end of file; false on a read failure or an oversized row.
    bool mas();

    QFile archivo_;
    bool abierto_ = false;
    bool eof_ = false;
    bool error_ = false;
    std::vector<char> buf_;
    size_t pos_ = 0;      // start of the unread bytes
    size_t fin_ = 0;      // end of the bytes read
    size_t comilla_ = 0;  // next '"' at or after pos_, or fin_ when none is in the buffer
    size_t fila_ = 0, fin_fila_ = 0;  // the row returned last
    std::string arena_;               // unescaped fields of rows read the exact way
    std::vector<size_t> limites_;     // end of each field in arena_
};
