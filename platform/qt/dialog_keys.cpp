#include "platform/qt/dialog_keys.h"

#include "platform/qt/box_button.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

class DialogKeys : public QObject {
  public:
    DialogKeys(QWidget* dialog, BoxButton* defaultButton, std::function<void()> cancel)
        : QObject(dialog), dialog_(dialog), default_(defaultButton), cancel_(std::move(cancel)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != dialog_ || e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl+Return or Alt+Escape mean something else; the keypad's Enter comes with its flag.
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (default_ && default_->isEnabled() && default_->isVisible()) default_->click();
            return true;
        case Qt::Key_Escape:
            if (!cancel_) return false;
            cancel_();
            return true;
        default:
            return false;
        }
    }

  private:
    QWidget* dialog_;
    QPointer<BoxButton> default_;
    std::function<void()> cancel_;
};

} // namespace

void bindDialogKeys(QWidget* dialog, BoxButton* defaultButton, std::function<void()> cancel) {
    dialog->installEventFilter(new DialogKeys(dialog, defaultButton, std::move(cancel)));
}
