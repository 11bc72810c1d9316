/*
 * Shows, raises and activates a window; the hide beforehand applies only to a visible, inactive
 * one on Wayland with the token variable empty.
 */
#include "desktop/bringtofront.h"

#include <QGuiApplication>
#include <QWidget>

void bringWindowToFront(QWidget* window) {
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN") && window->isVisible() &&
        !window->isActiveWindow())
        window->hide();
    window->show();
    window->raise();
    window->activateWindow();
}
