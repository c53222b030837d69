#include "platform/qt/dialog_keys.h"

#include "platform/qt/box_button.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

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

// Qt makes the option that last had the focus its group's Tab stop; the chosen one is where the user
// reads the group to be, and Space there changes nothing.
class ChosenOptionStop : public QObject {
  public:
    explicit ChosenOptionStop(QButtonGroup* group) : QObject(group), group_(group) {
        connect(group, &QButtonGroup::buttonToggled, this, [this] { apply(); });
        for (QAbstractButton* b : group->buttons())
            b->installEventFilter(this);
        apply();
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // An option taking the focus takes the Tab stop (Qt's doing); it goes back to the chosen one
        // as the focus leaves, and follows the options' enabling.
        if (e->type() == QEvent::FocusOut || e->type() == QEvent::EnabledChange) apply();
        return false;
    }

  private:
    void apply() {
        const QList<QAbstractButton*> options = group_->buttons();
        QAbstractButton* stop = group_->checkedButton();
        if (stop == nullptr || !stop->isEnabled()) {
            const auto enabled = std::find_if(options.begin(), options.end(),
                                              [](const QAbstractButton* b) { return b->isEnabled(); });
            stop = enabled != options.end() ? *enabled : nullptr;
        }
        for (QAbstractButton* b : options)
            b->setFocusPolicy(Qt::FocusPolicy(b == stop ? b->focusPolicy() | Qt::TabFocus
                                                        : b->focusPolicy() & ~Qt::TabFocus));
    }

    QButtonGroup* group_;
};

} // namespace

void bindDialogKeys(QWidget* dialog, BoxButton* defaultButton, std::function<void()> cancel) {
    dialog->installEventFilter(new DialogKeys(dialog, defaultButton, std::move(cancel)));
}

void tabToChosenOption(QButtonGroup* group) {
    new ChosenOptionStop(group);
}
