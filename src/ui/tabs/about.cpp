#include "ui/tabs/about.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/core.h"

AboutTab::AboutTab(const lang::Textos& L, QWidget* parent) : QWidget(parent) {
    auto* titulo =
        new QLabel(L.TITULO_APP.trimmed() + u' ' + QString::fromLatin1(core::APP_VERSION), this);
    titulo->setObjectName(QStringLiteral("acerca_titulo"));
    titulo->setTextFormat(Qt::PlainText);

    QString texto;
    for (auto entrada : lang::ACERCA) texto += L.*entrada;
    // Plain text, so the entries' line ends are kept and nothing in them reads as markup.
    auto* cuerpo = new QLabel(texto, this);
    cuerpo->setObjectName(QStringLiteral("acerca"));
    cuerpo->setTextFormat(Qt::PlainText);
    cuerpo->setWordWrap(true);
    cuerpo->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // The keyboard shortcuts, which the program has in every language.
    auto* atajos = new QLabel(L.A11Y_ATAJOS, this);
    atajos->setObjectName(QStringLiteral("atajos"));
    atajos->setTextFormat(Qt::PlainText);
    atajos->setWordWrap(true);

    auto* caja = new QVBoxLayout(this);
    caja->addWidget(titulo);
    caja->addWidget(cuerpo, 1);
    caja->addWidget(atajos);
}
