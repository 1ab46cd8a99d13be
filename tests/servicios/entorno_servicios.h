#pragma once
// What every test of this suite shares: the test CA, a resource folder with a prefix
// table and flags, and a fresh data folder per test.
#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>

#include "support/entorno.h"

namespace prueba {

class ConDatos : public ::testing::Test {
protected:
    void SetUp() override;
    QString ruta(const QString& relativa) const;  // inside the data folder
    QTemporaryDir datos_;
};

}  // namespace prueba
