#pragma once
// Pages from outside are parsed in a child process that is killed when it takes too long:
// the parser's time grows with the square of the nesting depth (100 kB of nested <div>
// take it minutes) and its memory can grow with the square of the page, and no cheap
// reading of the bytes tells what it will make of them.
#include <gumbo.h>

#include <QByteArray>
#include <chrono>
#include <cstddef>
#include <optional>

namespace html {

// A real page is read in milliseconds.
inline constexpr std::chrono::milliseconds LIMITE_LECTURA{3000};

// Where a reader puts what it takes from the tree: the pipe to the program, through a
// buffer of its own.
class Salida {
public:
    explicit Salida(int fd) : fd_(fd) {}
    Salida(const Salida&) = delete;
    Salida& operator=(const Salida&) = delete;

    void escribir(const char* datos, std::size_t n);
    void escribir(const char* texto);  // up to its NUL
    // False when a write failed.
    bool vaciar();

private:
    int fd_;
    char buffer_[4096];
    std::size_t lleno_ = 0;
    bool bien_ = true;
};

// Runs in the child, a copy of a process with many threads: it may use the tree and
// `salida` only, no heap and no lock, which another thread may have held at the copy.
using Lector = void (*)(const GumboOutput& arbol, Salida& salida);

// What `leer` wrote, or nothing when the page could not be read within `limite` or its
// memory (the child is then killed) or the child failed.
std::optional<QByteArray> leer_aparte(const QByteArray& html, Lector leer,
                                      std::chrono::milliseconds limite = LIMITE_LECTURA);

}  // namespace html
