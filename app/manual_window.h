// Help > Mirelon Manual: the manual's PDF shown in a window of the program's own, page under page
// and fitted to the window's width, so no PDF viewer needs to be installed. One window for the
// program, made on first use; closing it only hides it.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QPdfDocument;
class QPdfView;

class frmManual : public QWidget {
    Q_OBJECT
  public:
    // A window of its own, so it can go behind the main window; it first opens on owner's screen.
    explicit frmManual(const QWidget* owner = nullptr);
    ~frmManual() override;

    // Reads the PDF at path and shows it from its first page, in front; an open window is only
    // brought to the front. When the file cannot be read nothing is shown and the reason comes back.
    std::optional<std::string> showManual(const QString& path);

    QPdfDocument* document() const { return document_; }
    QPdfView* view() const { return view_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    const QWidget* owner_;
    QPdfDocument* document_ = nullptr;
    QPdfView* view_ = nullptr;
};
