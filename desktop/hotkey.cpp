/*
 * Picks the X11 hotkey on the xcb platform and the unavailable one everywhere else.
 */
#include "hotkey.h"

#include <QGuiApplication>

#include "unavailablehotkey.h"
#include "x11hotkey.h"

std::unique_ptr<THotkey> createHotkey() {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<TX11Hotkey>();
    return std::make_unique<TUnavailableHotkey>();
}
