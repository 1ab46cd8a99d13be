/*
 * Passes pages to html::leer_aparte and compares what the reader wrote with the text expected, or
 * with nullopt when the child fails or overruns its limit. The reader textos ends each text node
 * with "|", so one string shows both the content and the order of the nodes. Every test finishes
 * by checking that no child process is left.
 */
#include "core/html/aparte.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/html/recorrido.h"

namespace {

using namespace std::chrono_literals;

// Every child is reaped, whatever became of it.
bool sin_hijos() {
    errno = 0;
    // waitpid gives 0 while a child still runs and a pid for one just collected; only -1 with
    // ECHILD means there are none.
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

void textos(const GumboOutput& arbol, html::Salida& salida) {
    for (const GumboNode* n = arbol.document; n; n = html::siguiente(n)) {
        if (n->type == GUMBO_NODE_TEXT) {
            salida.escribir(n->v.text.text);
            salida.escribir("|");
        }
    }
}

TEST(Aparte, TheReaderSeesTheWholeTreeInDocumentOrder) {
    // Deeper than the child's stack would allow a recursive walk.
    const QByteArray hondo = QByteArray("<div>").repeated(3000) + "fondo";
    // The empty page must give an empty answer, which is not the same as nullopt, the result of a
    // failure.
    const struct {
        QByteArray pagina;
        QByteArray texto;
    } casos[] = {
        {"<p>a<b>b<i>c</i></b>d</p><ul><li>e<li>f</ul>g", "a|b|c|d|e|f|g|"},
        {"<table><tr><td>a<td>b</table><template>c</template>d", "a|b|c|d|"},
        {"", ""},
        {hondo, "fondo|"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(html::leer_aparte(c.pagina, &textos), c.texto) << c.pagina.left(60).data();
    }
    EXPECT_TRUE(sin_hijos());
}

TEST(Aparte, AnAnswerLargerThanThePipeHoldsComesWhole) {
    QByteArray texto;
    // Counting numbers rather than one repeated letter, so a lost, doubled or swapped piece shows
    // in the comparison.
    for (int i = 0; texto.size() < 1'000'000; ++i) texto += QByteArray::number(i) + ' ';
    EXPECT_EQ(html::leer_aparte("<p>" + texto, &textos), texto + '|');
    EXPECT_TRUE(sin_hijos());
}

TEST(Aparte, AChildThatFailsOrRunsOnGivesNothingAndIsReaped) {
    // "half" is flushed before the exit with code 7, so output already sent must be dropped when
    // the child ends badly.
    const html::Lector falla = [](const GumboOutput&, html::Salida& salida) {
        salida.escribir("half");
        salida.vaciar();
        ::syscall(SYS_exit_group, 7);
    };
    const html::Lector sin_fin = [](const GumboOutput&, html::Salida& salida) {
        salida.escribir("started");
        salida.vaciar();
        // pause() returns after a handled signal, hence the loop.
        for (;;) ::pause();
    };
    EXPECT_EQ(html::leer_aparte("<p>x", falla), std::nullopt);
    EXPECT_EQ(html::leer_aparte("<p>x", sin_fin, 300ms), std::nullopt);
    EXPECT_TRUE(sin_hijos());
}

// Pages built so that the parser would take minutes or gigabytes over them.
TEST(Aparte, AHostilePageEndsInNothingWithinTheLimit) {
    const QByteArray anidada = QByteArray("<div>").repeated(200000);
    QByteArray reabierta = "<div>";
    // Each <b> has a different attribute value because the HTML parsing rules keep at most three
    // identical open formatting elements. All 1000 are thus reopened for the text in each later
    // <div>: 80000 × 1000 is 80 million elements from a page of about a megabyte.
    for (int i = 0; i < 1000; ++i) reabierta += "<b a=" + QByteArray::number(i) + ">";
    reabierta += "</div>" + QByteArray("<div>x</div>").repeated(80000);
    for (const QByteArray& pagina : {anidada, reabierta}) {
        EXPECT_EQ(html::leer_aparte(pagina, &textos, 1s), std::nullopt);
    }
    EXPECT_TRUE(sin_hijos());
}

}  // namespace
