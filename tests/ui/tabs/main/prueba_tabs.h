#pragma once
// What the main and monitor tab tests share: a data folder of their own with the bookmark
// file, a fixed local zone, and a small room list.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "core/config.h"
#include "core/registros.h"
#include "support/impresion.h"

namespace prueba {

// The folder BASE_DIR points at for the whole run.
QString carpeta_base();

// ARGENTINA: ALPHA, ARG1; URUGUAY: URU (written with blanks and in lower case); the network's
// own room DRAVIK1.
std::vector<Sala> salas_ejemplo();

class ConConfig : public ::testing::Test {
protected:
    void SetUp() override;

    QTemporaryDir dir;
    std::unique_ptr<Config> cfg;
};

}  // namespace prueba
