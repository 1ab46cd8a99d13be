/*
 * Checks how the photo's address is taken from the HTML of a station's page. src_de_mypic looks
 * for the first element with the id mypic and returns its src, or an empty string if there is none
 * or the page would take too long to parse. Large pages are built from repeated markup with the
 * photo element at the end, so giving up early shows as an empty address.
 */
#include "core/servicios/pagina.h"

#include <gtest/gtest.h>

namespace {

using lookup::src_de_mypic;

const QByteArray FOTO = "<img id=\"mypic\" src=\"/pics/x.jpg\">";

// Real pages hold thousands of elements that close themselves or each other; they are
// read.
TEST(Pagina, OrdinaryPagesAreRead) {
    // Most cases are long but stay shallow, because elements are closed or end when the next one
    // begins. The last case is truly nested, and 900 levels must still be read.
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
        {"options",
         "<select>" + QByteArray("<option>a<optgroup><option>b").repeated(2000) + "</select>"},
        {"closed svg", QByteArray("<svg><path d=m/><g><rect/></g></svg>").repeated(3000)},
        {"script with tags",
         "<script>var s = '" + QByteArray("<b>").repeated(5000) + "';</script>"},
        {"comment with tags", "<!-- " + QByteArray("<i>").repeated(5000) + " -->"},
        {"text area with tags", "<textarea>" + QByteArray("<div>").repeated(5000) + "</TEXTAREA>"},
        {"unclosed blocks closed by their parent",
         QByteArray("<div><div><span><b></div></div>").repeated(2000)},
        {"nested to a depth of 900", QByteArray("<div>").repeated(900)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(src_de_mypic(c.pagina + FOTO), QStringLiteral("/pics/x.jpg"));
    }
}

// The parser would take minutes over it.
TEST(Pagina, APageNestedThousandsDeepGivesNoAddress) {
    using namespace std::chrono_literals;
    // A million bytes of nested blocks, with a limit of 1s passed in. The photo element is there,
    // so the empty result comes from giving up.
    EXPECT_EQ(src_de_mypic(QByteArray("<div>").repeated(200000) + FOTO, 1s), QString());
}

// Tag and attribute names match in either letter case, but the id value must be exactly mypic.
// Entities in the address are decoded, so &amp; becomes &. Elements inside a comment or a template
// do not count, which is why g.png is found and not f.png.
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
        {"<template><img id=mypic src=f.png></template><img id=mypic src=g.png>", "g.png"},
        {"", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(src_de_mypic(c.pagina), QString::fromUtf8(c.src)) << c.pagina;
    }
}

}  // namespace
