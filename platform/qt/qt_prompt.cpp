#include "platform/qt/qt_prompt.h"

#include "platform/codec1252.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <vector>

namespace platform {

QString toQt(const std::string& bytes) {
    QString s = QString::fromStdString(cp1252ToUtf8(bytes));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

std::string fromQt(const QString& text) {
    return utf8ToCp1252(text.toStdString());
}

QString pathToQt(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathFromQt(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString messageToQt(const std::string& text) {
    QString s = QString::fromStdString(mixedToUtf8(text));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QString qtFilter(const std::string& filter, int index, QString* selected) {
    const QStringList parts = toQt(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt reads the patterns from the last parentheses and, with the details hidden, shows what
        // stands before them: the description as written. "*.*" means every file, also one
        // without a dot, and is no extension to put on the typed name.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (selected != nullptr && index >= 1 && index <= out.size()) *selected = out[index - 1];
    return out.join(QStringLiteral(";;"));
}

namespace {

// A message box's buttons and what each one answers; Escape (and the title bar's close) gives
// escape.
struct Choice {
    QMessageBox::StandardButton button;
    MsgResult result;
};
struct Choices {
    std::vector<Choice> list;
    MsgResult escape = MsgResult::Cancel;
    MsgResult of(int answer) const {
        for (const Choice& c : list)
            if (answer == c.button) return c.result;
        return escape;
    }
};

Choices choicesOf(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return {{{QMessageBox::Ok, MsgResult::Ok}}, MsgResult::Ok};
    case MsgButtons::OkCancel:
        return {{{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}},
                MsgResult::Cancel};
    case MsgButtons::YesNo:
        return {{{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}}, MsgResult::No};
    case MsgButtons::YesNoCancel:
        return {{{QMessageBox::Yes, MsgResult::Yes},
                 {QMessageBox::No, MsgResult::No},
                 {QMessageBox::Cancel, MsgResult::Cancel}},
                MsgResult::Cancel};
    case MsgButtons::RetryCancel:
        return {{{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}},
                MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {{{QMessageBox::Abort, MsgResult::Abort},
                 {QMessageBox::Retry, MsgResult::Retry},
                 {QMessageBox::Ignore, MsgResult::Ignore}},
                MsgResult::Abort};
    }
    return {{{QMessageBox::Ok, MsgResult::Ok}}, MsgResult::Ok};
}

// Title, text, icon and buttons; the first button is the default one, and Escape answers as the
// old boxes did.
Choices setUp(QMessageBox& box, const std::string& text, MsgButtons buttons, MsgIcon icon,
              const std::string& title) {
    box.setWindowTitle(toQt(title));
    box.setText(messageToQt(text));
    switch (icon) {
    case MsgIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    const Choices choices = choicesOf(buttons);
    QMessageBox::StandardButtons set;
    for (const Choice& c : choices.list)
        set |= c.button;
    box.setStandardButtons(set);
    box.setDefaultButton(choices.list.front().button);
    for (const Choice& c : choices.list)
        if (c.result == choices.escape) box.setEscapeButton(c.button);
    return choices;
}

} // namespace

QtPrompt::~QtPrompt() {
    dismissMessages();
}

MsgResult QtPrompt::messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                               const std::string& title) {
    QMessageBox box(parent_);
    const Choices choices = setUp(box, text, buttons, icon, title);
    return choices.of(box.exec());
}

void QtPrompt::showMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                           const std::string& title, std::function<void(MsgResult)> answered) {
    waiting_.push_back({text, buttons, icon, title, std::move(answered)});
    if (!shown_) showNext();
}

void QtPrompt::showNext() {
    if (waiting_.empty()) return;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    auto* box = new QMessageBox(parent_);
    const Choices choices = setUp(*box, next.text, next.buttons, next.icon, next.title);
    // No modality: a box on screen must not keep the user from the window, nor from closing it.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    shown_ = box;
    QObject::connect(box, &QMessageBox::finished, box,
                     [this, box, choices, answered = std::move(next.answered)](int answer) {
                         if (shown_ == box) shown_ = nullptr;
                         if (answered) answered(choices.of(answer));
                         if (!shown_) showNext();
                     });
    box->show();
}

void QtPrompt::dismissMessages() {
    waiting_.clear();
    if (QMessageBox* box = shown_) {
        shown_ = nullptr;
        box->disconnect();
        box->hide();
        box->deleteLater();
    }
}

namespace {

// The folder a file dialog opens in: that of its name, else its folder, else the home folder,
// whichever is there first.
QString startFolder(const Prompt::FileDialog& d) {
    QStringList candidates;
    if (!d.fileName.empty()) candidates << QFileInfo(pathToQt(d.fileName)).absolutePath();
    if (!d.folder.empty()) candidates << pathToQt(d.folder);
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir()) return c;
    return QDir::homePath();
}

// The dialog's name in the folder it opens in; the folder alone when it names no file.
QString startPath(const Prompt::FileDialog& d) {
    const QString folder = startFolder(d);
    if (d.fileName.empty()) return folder;
    return QDir(folder).filePath(QFileInfo(pathToQt(d.fileName)).fileName());
}

} // namespace

std::optional<std::string> QtPrompt::openFileName(const FileDialog& d) {
    QString selected;
    const QString filter = qtFilter(d.filter, d.filterIndex, &selected);
    const QString name = QFileDialog::getOpenFileName(parent_, toQt(d.title), startPath(d), filter, &selected,
                                                      QFileDialog::HideNameFilterDetails);
    if (name.isEmpty()) return std::nullopt;
    return pathFromQt(name);
}

std::optional<std::string> QtPrompt::saveFileName(const FileDialog& d) {
    QString selected;
    const QString filter = qtFilter(d.filter, d.filterIndex, &selected);
    QFileDialog dialog(parent_, toQt(d.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks about replacing an existing file itself.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    dialog.setDirectory(startFolder(d));
    dialog.setNameFilter(filter);
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    // Selecting a filter puts its extension on the name shown; the name is offered as it was
    // chosen, so it goes in after the filter.
    if (!d.fileName.empty()) dialog.selectFile(startPath(d));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList names = dialog.selectedFiles();
    if (names.isEmpty() || names.constFirst().isEmpty()) return std::nullopt;
    return pathFromQt(names.constFirst());
}

} // namespace platform
