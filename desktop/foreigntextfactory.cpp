// createForeignText (desktop/foreigntext.h): the one place that knows every capture.
#include <QGuiApplication>

#include "desktop/atspicapture.h"
#include "desktop/focusedtext.h"
#include "desktop/foreigntext.h"
#include "desktop/primaryselection.h"

std::unique_ptr<TForeignText> createForeignText() {
    std::unique_ptr<TForeignText> foreign = std::make_unique<TAtspiCapture>();
    // Only X11 tells which client owns the selection and which the active window.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        foreign = std::make_unique<TPrimaryFallback>(std::move(foreign));
    return std::make_unique<TFocusedText>(std::move(foreign));
}
