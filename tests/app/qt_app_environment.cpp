// One QApplication for the whole test program, shared by every window test. A modal dialog
// entered again from inside its own loop (a command run inside another's dialog) fails the test
// that did it: Qt only warns of it. So does a dialog that opens inside a handler of the link's
// timers (its loop would hold that timer, and whatever waits for it on the line, up), whether on
// screen or answered by the scripted prompt.
#include "app/link_timers.h"
#include "support/scripted_prompt.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

QtMessageHandler previousHandler = nullptr;

void failInsideTheLinksHandler(const std::string& what) {
    if (LinkTimerBinding::inHandler())
        ADD_FAILURE() << "a dialog opened inside a handler of the link's timers: " << what;
}

// Sees every window shown; a modal one is a dialog that holds its caller.
class ModalShowWatch : public QObject {
  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            const auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->isModal()) failInsideTheLinksHandler(w->windowTitle().toStdString());
        }
        return false;
    }
};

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
        watch_ = std::make_unique<ModalShowWatch>();
        app_->installEventFilter(watch_.get());
        ScriptedPrompt::opens = failInsideTheLinksHandler;
    }
    void TearDown() override {
        ScriptedPrompt::opens = nullptr;
        app_->removeEventFilter(watch_.get());
        watch_.reset();
        qInstallMessageHandler(previousHandler);
        app_.reset();
    }

  private:
    int argc_ = 1;
    char name_[9] = "test_app";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<ModalShowWatch> watch_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
