#pragma once
// Reading a station page: the address of its photo.
#include <QByteArray>
#include <QString>
#include <chrono>

#include "core/html/aparte.h"

namespace lookup {

// The `src` of the first element whose id is "mypic", or an empty text (also for a page
// that cannot be read within `limite`).
QString src_de_mypic(const QByteArray& html,
                     std::chrono::milliseconds limite = html::LIMITE_LECTURA);

}  // namespace lookup
