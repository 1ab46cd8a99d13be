#pragma once
// The main window's size at a first start, when no geometry was saved: known before the tabs
// behind Main are built, so the window shows as soon as Main is ready, as at a later start.
#include <QSize>

class QWidget;

// Enough for the largest tab in every language, counted in text lines of the window's font
// (a larger font gives a larger window), within the screen's free area.
QSize tamano_inicial(const QWidget& ventana);

// Once every tab exists: the window grows to the size the toolkit would have given it had
// they all been built before showing, where the first size fell short (a language or a font
// wider than those measured). It never shrinks, and stays as it is while maximized or full
// screen.
void completar_tamano(QWidget& ventana);
