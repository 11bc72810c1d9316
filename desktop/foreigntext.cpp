#include "foreigntext.h"

#include <QGuiApplication>

#include "atspicapture.h"
#include "primaryselection.h"

std::unique_ptr<TForeignText> createForeignText() {
    auto bus = std::make_unique<TAtspiCapture>();
    // Only X11 tells which client owns the selection and which the active window.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<TPrimaryFallback>(std::move(bus));
    return bus;
}
