#include "desktop/foreigncapture.h"

#include <QGuiApplication>

#include "desktop/atspicapture.h"
#include "desktop/primaryselection.h"

std::unique_ptr<TForeignText> createForeignCapture() {
    // Only X11 tells which client owns the selection and which the active window.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<TPrimaryFallback>(std::make_unique<TAtspiCapture>());
    return std::make_unique<TAtspiCapture>();
}
