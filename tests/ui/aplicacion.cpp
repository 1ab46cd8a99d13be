#include "aplicacion.h"

#include <memory>

namespace {

std::unique_ptr<QApplication> app;

// Qt's own statics go before ours at exit, so the application must end while main runs.
class EntornoQt : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char nombre[] = "test_ui";
        static char* argv[] = {nombre, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
};

[[maybe_unused]] ::testing::Environment* const entorno =
    ::testing::AddGlobalTestEnvironment(new EntornoQt);

}  // namespace

QApplication& aplicacion() {
    return *app;
}
