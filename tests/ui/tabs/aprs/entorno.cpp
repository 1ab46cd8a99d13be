#include <gtest/gtest.h>

#include "support/https/autoridad.h"

namespace {

// The test CA is named in the environment before any thread reads it.
class Entorno : public ::testing::Environment {
public:
    void SetUp() override { prueba::Autoridad::global(); }
};

[[maybe_unused]] auto* const entorno = ::testing::AddGlobalTestEnvironment(new Entorno);

}  // namespace
