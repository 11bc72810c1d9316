#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// The failures of a capture, as the user reads them.
namespace ForeignTextMessage {
inline const QString NoOwnSource = QStringLiteral("Yerel kaynak değil");
inline const QString NoForeignSource = QStringLiteral("Uzak kaynak değil");
inline const QString NotAttached = QStringLiteral("Couldn't attach threads");
inline const QString NoFocusedControl = QStringLiteral("Ekran metni yakalanamadı");
}  // namespace ForeignTextMessage

// Reads the focused control of the foreground application, which may be Zelto itself.
class TForeignText {
public:
    virtual ~TForeignText() = default;

    // What the user means in the control: its selection, else a single-line control's whole
    // text, else the word at the caret (LookupText); a control without text gives its name
    // (a button's caption).
    // Throws EZeltoError with NotAttached when the applications cannot be asked,
    // NoForeignSource when no other application has an active window, NoFocusedControl
    // when that window has no focused control.
    virtual QString focusedText() = 0;
    // Whether the last focusedText() found the focus only passing through: a focused container
    // with nothing to read (Firefox's content area, on its way to the page's field).
    virtual bool focusInPassing() const { return false; }

    // Called on the GUI thread each time a control of another application takes the focus
    // (gained) or loses it, or a window of another application stops being active (not
    // gained), in the order each application reports it; application is its process id.
    // Calling back into the capture from the handler is not allowed: it runs inside the
    // bus's dispatch.
    using TFocusChange = std::function<void(qint64 application, bool gained)>;
    virtual void onFocusChange(TFocusChange handler) = 0;
};

// Zelto's own focused widget when one of its windows has the focus, else the AT-SPI capture
// (desktop/atspicapture.h) of another application's.
std::unique_ptr<TForeignText> createForeignText();
