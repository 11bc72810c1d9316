// createHotkey (desktop/hotkey.h): the one place that knows every hotkey implementation.
#include <QDBusConnection>
#include <QGuiApplication>

#include "desktop/hotkey.h"
#include "desktop/portalhotkey.h"
#include "desktop/unavailablehotkey.h"
#include "desktop/x11hotkey.h"

std::unique_ptr<THotkey> createHotkey() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return std::make_unique<TX11Hotkey>();
    // Whether the portal offers GlobalShortcuts is learnt from its answers, not asked here:
    // asking would hold up start-up while the bus starts the portal.
    if (platform.startsWith(QLatin1String("wayland")) &&
        QDBusConnection::sessionBus().isConnected())
        return std::make_unique<TPortalHotkey>();
    return std::make_unique<TUnavailableHotkey>();
}
