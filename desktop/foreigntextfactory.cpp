// createForeignText (desktop/foreigntext.h): the one place that knows every capture.
#include <QGuiApplication>

#include "desktop/atspicapture.h"
#include "desktop/focusedtext.h"
#include "desktop/foreigntext.h"
#include "desktop/primaryselection.h"

std::unique_ptr<TForeignText> createForeignText() {
    // Only X11 tells which client owns the selection and which the active window.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // Made on the capture's thread, where libatspi is used and its events are handled.
    return std::make_unique<TFocusedText>([x11]() -> std::unique_ptr<TForeignText> {
        std::unique_ptr<TForeignText> foreign = std::make_unique<TAtspiCapture>();
        if (x11) foreign = std::make_unique<TPrimaryFallback>(std::move(foreign));
        return foreign;
    });
}
