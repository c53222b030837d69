// Driving a modal dialog that a command shows with exec(): the action runs on the dialog once it
// is up (inside its own event loop), and the dialog is closed afterwards when the action left it
// open, so a test never hangs in a dialog.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

inline void whenModal(std::function<void(QWidget*)> act, int timeoutMs = 5000) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act = std::move(act), timeoutMs] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr && clock->elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        if (w == nullptr) return;
        act(w);
        if (w->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    });
    timer->start();
}
