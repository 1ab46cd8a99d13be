#include "ui/aviso_directorio.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "lang/formato.h"
#include "lang/textos.h"

namespace {

// An unreadable document is told once, however many polls bring it; once it reads well it
// may be told again; each document is told on its own; the notice names the address.
TEST(AvisoDirectorio, OncePerBreakagePerDocument) {
    QStringList dichos;
    AvisoDirectorio aviso(
        lang::english, [&dichos](const QString& t) { dichos << t; },
        [](DocumentoDirectorio d) {
            return d == DocumentoDirectorio::whois ? QStringLiteral("https://m/api/whois.json")
                                                   : QStringLiteral("https://m/otro");
        });
    for (int poll = 0; poll < 5; ++poll) aviso.ilegible(DocumentoDirectorio::whois);
    ASSERT_EQ(dichos.size(), 1);
    EXPECT_EQ(dichos[0], lang::formato(lang::english.DIRECTORIO_ILEGIBLE,
                                       QStringLiteral("https://m/api/whois.json")));
    aviso.ilegible(DocumentoDirectorio::activos);
    aviso.ilegible(DocumentoDirectorio::activos);
    EXPECT_EQ(dichos.size(), 2);
    aviso.legible(DocumentoDirectorio::whois);
    aviso.ilegible(DocumentoDirectorio::activos);
    EXPECT_EQ(dichos.size(), 2);
    aviso.ilegible(DocumentoDirectorio::whois);
    EXPECT_EQ(dichos.size(), 3);
}

TEST(AvisoDirectorio, TheFetchCallbackRaisesTheEvent) {
    std::vector<Evento> eventos;
    const servicios::AlIlegible al =
        AvisoDirectorio::por_evento([&eventos](Evento e) { eventos.push_back(std::move(e)); });
    al(DocumentoDirectorio::clusters);
    ASSERT_EQ(eventos.size(), 1u);
    const auto* e = std::get_if<ev::directorio_ilegible>(&eventos[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->documento, DocumentoDirectorio::clusters);
}

}  // namespace
