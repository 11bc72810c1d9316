// Which tray hosts come and go, on Linux.
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

#include "desktop/trayicon.h"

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
