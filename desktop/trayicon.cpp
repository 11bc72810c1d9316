#include "desktop/trayicon.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>

TRxTrayIcon::TRxTrayIcon(QObject* owner, const QString& name, const QIcon& icon,
                         const QString& hint, QMenu* menu)
    : QSystemTrayIcon(icon, owner) {
    setObjectName(name);
    setToolTip(hint);
    setContextMenu(menu);
    connect(this, &QSystemTrayIcon::activated, this, &TRxTrayIcon::onActivated);
    watchTrayHosts();
}

void TRxTrayIcon::watchTrayHosts() {
    // An XEmbed tray: Qt's X11 platform tracks the tray's manager window for its own icon and
    // announces it on its native interface (a QObject; its class is not public, so the
    // signal is joined by name, and only where the platform has it).
    auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SIGNAL(DockChanged()));
    // A StatusNotifierItem tray: its watcher on the session bus.
    auto* watcher =
        new QDBusServiceWatcher("org.kde.StatusNotifierWatcher", QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TRxTrayIcon::DockChanged);
}

void TRxTrayIcon::onActivated(ActivationReason reason) {
    if (reason != DoubleClick) return;
    QAction* entry = contextMenu() ? contextMenu()->defaultAction() : nullptr;
    if (entry && entry->isEnabled())
        entry->trigger();
    else
        emit DblClick();
}
