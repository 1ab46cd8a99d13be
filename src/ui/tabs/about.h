#pragma once
// The last tab: the program's title with its version, credits and notices.
#include <QWidget>

#include "lang/textos.h"

class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(const lang::Textos& L, QWidget* parent = nullptr);
};
