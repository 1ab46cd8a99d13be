// Prints the folder of the writable files and where a resource is looked for, one a line.
#include <cstdio>

#include "core/core.h"

int main(int, char* argv[]) {
    core::iniciar(argv[0]);
    std::printf("%s\n%s\n", qPrintable(core::BASE_DIR()),
                qPrintable(core::resource_path(QStringLiteral("ui/theme.qss"))));
    return 0;
}
