// The look the program's dialogs share: background RGB(60,60,60) with white text, and the labels
// that stand in for skin labels (plain labels with a place, text, font and alignment).
#pragma once

#include <QFont>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

// Dark background and white text for w and the controls it holds.
void applyDialogLook(QWidget* w);

// A label of parent in the dialog look; the caller places it (geometry or layout).
QLabel* skinLabel(QWidget* parent, const QString& name, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, const QFont& font = QFont());
