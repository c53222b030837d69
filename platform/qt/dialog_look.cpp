#include "platform/qt/dialog_look.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

void applyDialogLook(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(60, 60, 60));
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::Button, QColor(128, 128, 128));
    pal.setColor(QPalette::Base, QColor(128, 128, 128));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QLabel* skinLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment alignment,
                  const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}
