#pragma once
// Lengths and cuts of texts in Unicode characters (code points), not UTF-16 units.
#include <QString>

namespace texto {

inline qsizetype caracteres(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    }
    return n;
}

// The first `n` characters of `s`; a surrogate pair is never split.
inline QString primeros(const QString& s, qsizetype n) {
    qsizetype i = 0;
    for (qsizetype k = 0; k < n && i < s.size(); ++k, ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    }
    return s.left(i);
}

}  // namespace texto
