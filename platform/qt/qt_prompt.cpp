#include "platform/qt/qt_prompt.h"

#include "platform/codec1252.h"

#include <QFile>
#include <QFileDialog>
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

MsgResult QtPrompt::messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                               const std::string& title) {
    QMessageBox box(parent_);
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
    // The first button is the default one, and Escape answers as the old boxes did.
    struct Choice {
        QMessageBox::StandardButton button;
        MsgResult result;
    };
    std::vector<Choice> choices;
    MsgResult escape = MsgResult::Cancel;
    switch (buttons) {
    case MsgButtons::Ok:
        choices = {{QMessageBox::Ok, MsgResult::Ok}};
        escape = MsgResult::Ok;
        break;
    case MsgButtons::OkCancel:
        choices = {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::YesNo:
        choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
        escape = MsgResult::No;
        break;
    case MsgButtons::YesNoCancel:
        choices = {{QMessageBox::Yes, MsgResult::Yes},
                   {QMessageBox::No, MsgResult::No},
                   {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::RetryCancel:
        choices = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::AbortRetryIgnore:
        choices = {{QMessageBox::Abort, MsgResult::Abort},
                   {QMessageBox::Retry, MsgResult::Retry},
                   {QMessageBox::Ignore, MsgResult::Ignore}};
        escape = MsgResult::Abort;
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Choice& c : choices)
        set |= c.button;
    box.setStandardButtons(set);
    box.setDefaultButton(choices.front().button);
    for (const Choice& c : choices)
        if (c.result == escape) box.setEscapeButton(c.button);
    const int answer = box.exec();
    for (const Choice& c : choices)
        if (answer == c.button) return c.result;
    return escape;
}

std::optional<std::string> QtPrompt::openFileName(const FileDialog& d) {
    QString selected;
    const QString filter = qtFilter(d.filter, d.filterIndex, &selected);
    const QString name = QFileDialog::getOpenFileName(parent_, toQt(d.title), pathToQt(d.fileName), filter,
                                                      &selected, QFileDialog::HideNameFilterDetails);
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
    dialog.setNameFilter(filter);
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    // Selecting a filter puts its extension on the name shown; the name is offered as it was
    // chosen, so it goes in after the filter.
    if (!d.fileName.empty()) dialog.selectFile(pathToQt(d.fileName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList names = dialog.selectedFiles();
    if (names.isEmpty() || names.constFirst().isEmpty()) return std::nullopt;
    return pathFromQt(names.constFirst());
}

} // namespace platform
