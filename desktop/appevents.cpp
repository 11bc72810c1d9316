#include "appevents.h"

#include <QEvent>
#include <QWidget>

TAppEvents::TAppEvents(QWidget* mainWindow) : QObject(mainWindow), window_(mainWindow) {
    setObjectName("AppEvents");
    window_->installEventFilter(this);
}

void TAppEvents::Minimize() {
    if (minimized_) return;
    // The event first: a window that its handler hides is never iconified on the way, which
    // would race the window manager's own unmapping.
    minimized_ = true;
    emit OnMinimize();
    window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

void TAppEvents::Restore() {
    if (minimized_) window_->showNormal();
}

bool TAppEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowStateChange &&
        window_->isMinimized() != minimized_) {
        minimized_ = window_->isMinimized();
        if (minimized_)
            emit OnMinimize();
        else
            emit OnRestore();
    }
    return false;
}
