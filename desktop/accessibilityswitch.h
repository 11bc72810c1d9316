#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Turns the desktop's accessibility switch (org.a11y.Status.IsEnabled) on, as a screen
// reader does: browsers and Qt 6 programs expose their controls only while it is on. Keeps
// it on while it lives: whatever clears it (the desktop's setting, another program), it is
// set back, or every program started after would be unreadable. Left on at the end, as
// another assistive program may rely on it by then. Where the session runs no accessibility
// bus, nothing is asked, so none is started either. Each call waits at most timeoutMs.
class TAccessibilityKeeper : public QObject {
    Q_OBJECT
public:
    explicit TAccessibilityKeeper(int timeoutMs);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    int timeoutMs_;
};
