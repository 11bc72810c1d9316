#include "desktop/appevents.h"

#include <QEvent>
#include <QWidget>

TAppEvents::TAppEvents(QWidget* mainWindow) : QObject(mainWindow), window_(mainWindow) {
    setObjectName("AppEvents");
    window_->installEventFilter(this);
}

void TAppEvents::Minimize() {
    if (minimized_) return;
    minimized_ = true;
    emit OnMinimize();
    // A window that the event's handler has hidden is left as it is: iconifying an unmapped
    // window races the window manager, which may then hide it again after a restore.
    if (window_->isVisible()) window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

void TAppEvents::Restore() {
    if (!minimized_) return;
    minimized_ = false;
    window_->showNormal();
    emit OnRestore();
}

bool TAppEvents::eventFilter(QObject* watched, QEvent* event) {
    // The window manager's own minimize and restore (title bar, taskbar).
    if (watched == window_ && event->type() == QEvent::WindowStateChange) {
        const bool iconic = window_->isMinimized();
        if (iconic && !minimized_) {
            minimized_ = true;
            emit OnMinimize();
        } else if (!iconic && minimized_ && window_->isVisible()) {
            minimized_ = false;
            emit OnRestore();
        }
    }
    return false;
}
