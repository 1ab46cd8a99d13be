#include "core/servicios/pagina.h"

#include <gtest/gtest.h>

namespace {

using lookup::demasiado_profundo;
using lookup::src_de_mypic;

const QByteArray FOTO = "<img id=\"mypic\" src=\"/pics/x.jpg\">";

// Each piece nests one level deeper in the parser however it is written, so a page of
// them must be refused: the parser's time grows with the square of the depth.
TEST(Pagina, TricksThatNestAreCounted) {
    const char* const trucos[] = {
        "<div>",
        "<b>",
        "<div/>",                  // the slash closes nothing on an HTML element
        "<i/>",
        "<div></x>",               // an end tag of nothing open closes nothing
        "<div></b>",
        "<span></div>",            // an end tag does not close past a block
        "<td><table></td>",        // nor past a table
        "<p-x>",                   // a name that starts like one that never nests
        "<li-x>",
        "<rt>",                    // outside ruby an rt closes no rt
        "<svg><input>",            // inside svg every element holds others
        "<math><td>",
        "<svg><style><i>",         // and style is no text there
        "<!--><div>",              // "<!-->" is a whole comment
        "<!---><div>",
        "<!-- a --!><div>",        // so is one that ends in "--!>"
        "<script></SCRIPT><div>",  // end tags match without case
        "<div title='>'>",         // a quoted ">" does not end the tag
        "<b><div></b>",            // a formatting element closed across a block stays
        "<div x=a/>",
        // Found by fuzzing: how this parser differs from a plain reading of the standard.
        "<td><b>",                                // a cell outside a table is dropped
        "<sv><t></sv>",                           // unknown names are all one name
        "<p><div>",                               // the div closes the p and stays
        "<b><b></t><t>",                          // closed formatting opens again
        "<svg/><f",                               // a closed svg leaves HTML behind
        "<svg></svg/>",                           // there, end tags match as written
        "<svg><f></s",
        "<svg><foreignObject><t></svg>",          // HTML rules never close across svg
        "<ht><body><svg></f><r><rl>",
        "<svg><foreignObject><t></foreignObject></svg>",  // nor match an svg element
        "<html><svg><br><t></html>",  // a tag that leaves svg leaves html and body kept
        "<select><plaintext></select><div>",      // a select ignores what starts text runs
    };
    for (const char* truco : trucos) {
        SCOPED_TRACE(truco);
        const QByteArray pagina = QByteArray(truco).repeated(1200) + FOTO;
        EXPECT_TRUE(demasiado_profundo(pagina));
        EXPECT_EQ(src_de_mypic(pagina), QString());
    }
}

// Real pages hold thousands of elements that close themselves or each other; they are
// read.
TEST(Pagina, OrdinaryPagesAreRead) {
    const struct {
        const char* caso;
        QByteArray pagina;
    } casos[] = {
        {"paragraphs, items, void elements",
         QByteArray("<p>text<br><li>item<img src=x><input/><hr>").repeated(3000)},
        {"closed blocks", QByteArray("<div class=a><span>x</span></div>").repeated(3000)},
        {"closed formatting", QByteArray("<b>x</b><i>y</i><a href=#>z</a>").repeated(3000)},
        {"table rows", "<table>" + QByteArray("<tr><td>a<td>b<th>c").repeated(3000) + "</table>"},
        {"lists", "<ul>" + QByteArray("<li>a<li>b").repeated(3000) + "</ul>"},
        {"definitions", "<dl>" + QByteArray("<dt>a<dd>b").repeated(3000) + "</dl>"},
        {"options", "<select>" + QByteArray("<option>a<optgroup><option>b").repeated(2000) + "</select>"},
        {"closed svg", QByteArray("<svg><path d=m/><g><rect/></g></svg>").repeated(3000)},
        {"script with tags", "<script>var s = '" + QByteArray("<b>").repeated(5000) + "';</script>"},
        {"comment with tags", "<!-- " + QByteArray("<i>").repeated(5000) + " -->"},
        {"text area with tags", "<textarea>" + QByteArray("<div>").repeated(5000) + "</TEXTAREA>"},
        {"unclosed blocks closed by their parent",
         QByteArray("<div><div><span><b></div></div>").repeated(2000)},
        {"nested to a depth of 900", QByteArray("<div>").repeated(900)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_FALSE(demasiado_profundo(c.pagina + FOTO));
        EXPECT_EQ(src_de_mypic(c.pagina + FOTO), QStringLiteral("/pics/x.jpg"));
    }
    // After plaintext the rest of the page is text.
    EXPECT_FALSE(demasiado_profundo("<plaintext>" + QByteArray("<div>").repeated(5000)));
}

TEST(Pagina, PhotoAddress) {
    const struct {
        const char* pagina;
        const char* src;
    } casos[] = {
        {"<img id=mypic src=\"/a.jpg?x=1&amp;y=2\">", "/a.jpg?x=1&y=2"},
        {"<div id=mypic><img id=mypic src=b.jpg></div>", ""},  // the first one counts
        {"<IMG ID=\"mypic\" SRC='c.png'>", "c.png"},
        {"<img id=\"MyPic\" src=d.png>", ""},
        {"<!-- <img id=mypic src=e.png> -->", ""},
        {"<img id=mypic>", ""},
        {"", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(src_de_mypic(c.pagina), QString::fromUtf8(c.src)) << c.pagina;
    }
}

}  // namespace
