#include "support/aplicacion/aplicacion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/hilos/trabajos.h"

namespace {

std::unique_ptr<QApplication> app;

class Aplicacion : public ::testing::Environment {
public:
    explicit Aplicacion(char* programa) : argv_{programa, nullptr} {}
    void SetUp() override { app = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override {
        // As the program does before it ends: a job still running would post its result
        // to an application that is gone.
        EXPECT_TRUE(trabajos().terminar(std::chrono::seconds(5)));
        app.reset();
    }

private:
    int argc_ = 1;
    char* argv_[2];
};

}  // namespace

QApplication& aplicacion() {
    return *app;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Registered after every suite's own environment, so set up last and torn down first.
    ::testing::AddGlobalTestEnvironment(new Aplicacion(argv[0]));
    return RUN_ALL_TESTS();
}
