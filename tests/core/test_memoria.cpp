#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/plataforma/plataforma.h"

namespace {

double residente_mb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return -1;
}

// A heap left as building a window leaves it: most of it freed, with live blocks all
// through it, so the allocator cannot shrink it from its end.
TEST(Memoria, FreePagesBetweenLiveBlocksGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
#endif
    constexpr size_t BLOQUE = 512, BLOQUES = 64 * 1024;  // 32 MB
    std::vector<void*> bloques(BLOQUES);
    for (void*& b : bloques) {
        b = std::malloc(BLOQUE);
        ASSERT_NE(b, nullptr);
        std::memset(b, 1, BLOQUE);
    }
    for (size_t i = 0; i < BLOQUES; ++i) {
        if (i % 128 != 0) {
            std::free(bloques[i]);
            bloques[i] = nullptr;
        }
    }
    const double antes = residente_mb();
    plataforma::devolver_memoria();
    const double despues = residente_mb();
    for (void* b : bloques) std::free(b);
    ASSERT_GT(antes, 0);
    // Of the 31.75 MB freed, all but the pages the live blocks sit in.
    EXPECT_GT(antes - despues, 20.0) << antes << " MB before, " << despues << " MB after";
}

}  // namespace
