#include "app/manual_window.h"

#include "app/window_icon.h"

#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Why a file cannot be shown, for the message that names the file.
std::string reasonText(QPdfDocument::Error e) {
    switch (e) {
    case QPdfDocument::Error::FileNotFound:
        return "File not found";
    case QPdfDocument::Error::InvalidFileFormat:
        return "The file is not a PDF file, or it is damaged";
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return "The file is protected by a password";
    default:
        return "Unknown error";
    }
}

} // namespace

frmManual::frmManual(const QWidget* owner) : QWidget(nullptr, Qt::Window), owner_(owner) {
    setObjectName(QStringLiteral("frmManual"));
    setWindowTitle(QStringLiteral("Mirelon Manual"));
    document_ = new QPdfDocument(this);
    view_ = new QPdfView(this);
    view_->setObjectName(QStringLiteral("pdfView"));
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(document_);
    // White pages on the program's own background.
    QPalette p = view_->palette();
    p.setColor(QPalette::Dark, QColor(60, 60, 60));
    view_->setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    SetIcon(this, "AAA", false);
}

frmManual::~frmManual() = default;

std::optional<std::string> frmManual::showManual(const QString& path) {
    if (isVisible()) { // being read: brought to the front where the reader is
        // Put down to the task bar, it comes back as it was; raising alone would leave it there.
        if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        return std::nullopt;
    }
    // Read afresh at every opening: the file may have been replaced since.
    document_->close();
    if (const QPdfDocument::Error e = document_->load(path); e != QPdfDocument::Error::None) {
        document_->close();
        return reasonText(e);
    }
    // A page's width to read in comfort, most of the screen's height.
    const QScreen* s = owner_ ? owner_->screen() : screen();
    const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size(std::min(900, avail.width() * 9 / 10), avail.height() * 9 / 10);
    setGeometry(QRect(avail.center() - QPoint(size.width() / 2, size.height() / 2), size));
    view_->verticalScrollBar()->setValue(0);
    show();
    raise();
    activateWindow();
    return std::nullopt;
}

void frmManual::keyPressEvent(QKeyEvent* e) {
    QScrollBar* bar = view_->verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Home:
        bar->setValue(bar->minimum());
        return;
    case Qt::Key_End:
        bar->setValue(bar->maximum());
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}
