#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

// Made before the first test and destroyed after the last, before static objects go:
// Qt's input devices must not outlive the application.
class EntornoQt : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char nombre_[16] = "test_ui_logbook";
    char* argv_[2] = {nombre_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const entorno =
    ::testing::AddGlobalTestEnvironment(new EntornoQt);

}  // namespace
