#pragma once
// The fonts that come with the program (DATA/fonts), made known to the toolkit before any
// text is measured or drawn.
#include <QString>

// Through fontconfig's cache of the folder where it can: every start after the first then
// reads the faces from that cache instead of parsing each font file (about 1.5 ms).
// Otherwise (no fontconfig, or the toolkit had listed the fonts already) each file is
// added to the toolkit itself. False when a font family is still missing.
bool registrar_fuentes(const QString& carpeta);
