#include "desktop/owntext.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QWidget>

#include "desktop/foreigntext.h"

QString OwnFocusedText() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) throw ECaptureFailed(TCaptureFailure::NoFocusedControl);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(focused);
    if (!control) return {};
    if (QAccessibleTextInterface* text = control->textInterface())
        return text->text(0, text->characterCount());
    return control->text(QAccessible::Name);
}
