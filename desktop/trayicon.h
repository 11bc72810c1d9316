#pragma once

#include <QSystemTrayIcon>

class QMenu;

// The program's icon in the notification area, with its menu on the right button. A double
// click performs the menu's enabled default entry, or, when it has none, reports DblClick;
// a single left click does nothing. Some trays (StatusNotifierItem hosts) never report a
// double click, so everything stays reachable through the menu.
class TRxTrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    TRxTrayIcon(QObject* owner, const QString& name, const QIcon& icon, const QString& hint,
                QMenu* menu);

    // Whether a tray host runs now, so that hiding into the tray leaves a way back.
    static bool Docked() { return isSystemTrayAvailable(); }

signals:
    void DblClick();
    // A tray host has appeared or gone; Docked() tells which.
    void DockChanged();

private:
    void onActivated(ActivationReason reason);
    void watchTrayHosts();
};
