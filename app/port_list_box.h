// The port list's box: white on grey as the window's other lists, a drop-down that shows every
// port (up to a screenful) in colours that stay readable, a dimmed look while the link runs,
// and a name too long for the box shortened in its middle, so its COM number stays in view
// (the whole name is in the tool tip and the drop-down).
#pragma once

#include <QComboBox>

class PortListModel;

// Fills box with the model's entries and selects the model's selection, without reporting it as
// the user's choice; the tool tip names the whole entry, should the box shorten it.
void showPortEntries(QComboBox* box, const PortListModel& model);

class PortListBox : public QComboBox {
    Q_OBJECT
  public:
    explicit PortListBox(QWidget* parent = nullptr);

    // The closed box's text as drawn: the entry's name, shortened in the middle when needed.
    QString shownText() const;
    // How many entries the drop-down shows without scrolling.
    int rowsShown() const;

    void showPopup() override;

  signals:
    // The user opens the list: the ports may have changed since it was filled.
    void aboutToPopup();

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QRect textRect() const;
};
