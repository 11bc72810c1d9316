#pragma once

#include <QObject>

class QWidget;

// The application's minimize and restore, with their events, for a program whose one window
// stands for the application. Minimizing iconifies the window unless the minimize event has
// hidden it; restoring shows it normally. The window manager's own minimize and restore
// (title bar, taskbar) raise the same events. Minimizing what is minimized, or restoring
// what is not, does nothing and raises nothing.
class TAppEvents : public QObject {
    Q_OBJECT
public:
    explicit TAppEvents(QWidget* mainWindow);

    bool Minimized() const { return minimized_; }
    void Minimize();
    // Brings the window back from the taskbar or from wherever the minimize event put it.
    void Restore();

signals:
    void OnMinimize();
    void OnRestore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool minimized_ = false;
};
