// One QApplication for the whole test program, shared by every window test. A modal dialog
// entered again from inside its own loop (a command run inside another's dialog) fails the test
// that did it: Qt only warns of it.
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

QtMessageHandler previousHandler = nullptr;

void failOnRecursiveDialog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("Recursive call detected")))
        ADD_FAILURE() << "a modal dialog was entered again: " << message.toStdString();
    if (previousHandler) previousHandler(type, context, message);
}

class QtAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        previousHandler = qInstallMessageHandler(failOnRecursiveDialog);
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        app_.reset();
    }

  private:
    int argc_ = 1;
    char name_[9] = "test_app";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
