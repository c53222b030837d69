// The look the program's dialogs share: background RGB(60,60,60) with white text, check boxes
// and option buttons that read at a glance on it (a black tick or dot in a white box), the
// focus ring (platform/qt/focus_mark.h), and the labels that stand in for skin labels (plain
// labels with a place, text, font and alignment).
#pragma once

#include <QFont>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

// Dark background and white text for w and the controls it holds, now and later.
void applyDialogLook(QWidget* w);

// A label of parent in the dialog look; the caller places it (geometry or layout).
QLabel* skinLabel(QWidget* parent, const QString& name, const QString& text,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, const QFont& font = QFont());
