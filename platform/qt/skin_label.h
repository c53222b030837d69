// The dialogs' labels. While a dialog loads, SkinLabels puts a skin label in
// place of each plain label: same place, text, font and alignment, drawn white on the dialog's
// dark background. The old label kit numbered its alignments 1 left, 2 centre, 3 right.
#pragma once

#include <QLabel>
#include <cstdint>

class SkinLabel : public QLabel {
    Q_OBJECT
  public:
    explicit SkinLabel(QWidget* parent = nullptr);

    // 1 left, 2 centre, 3 right.
    int32_t Alignment() const;
    void Alignment(int32_t value);
};

// Replaces every plain label of form (its own children and theirs, in creation order) by a
// SkinLabel child of form named "sc_" + the label's name; the plain labels are hidden.
void SkinLabels(QWidget* form);

// The kit's alignment number of a plain label's horizontal alignment.
int32_t skinAlignment(Qt::Alignment a);

// The font of the dialogs' controls, as the main window's: Arial 8.
QFont dialogFont();

// Dialog geometry is given in twips (15 per pixel). The outer size includes the frame and the
// caption bar, which the window system adds: the client area is that much smaller.
int twipsToPx(int32_t twips);
void setDialogSizeTwips(QWidget* dialog, int32_t width, int32_t height);
void placeTwips(QWidget* w, int32_t left, int32_t top, int32_t width, int32_t height);
