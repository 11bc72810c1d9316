#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>

#include "base/error.h"

// The failures of a capture, as the user reads them.
namespace ForeignTextMessage {
inline const QString NoOwnSource = QStringLiteral("Yerel kaynak değil");
inline const QString NoForeignSource = QStringLiteral("Uzak kaynak değil");
inline const QString NotAttached = QStringLiteral("Couldn't attach threads");
inline const QString NoFocusedControl = QStringLiteral("Ekran metni yakalanamadı");
}  // namespace ForeignTextMessage

// Why a capture gave no text: what a fallback decides on, never the message's wording.
enum class TCaptureFailure {
    NotAttached,       // the applications cannot be asked
    NoForeignSource,   // no other application has an active window
    NoFocusedControl,  // that window has no focused control
    NoText,            // the focused control offers no text and nothing selected
    // The focus only passing through, as far as can be told: a focused object that is no
    // field and gives nothing to read (Firefox's content area, before the page's field inside
    // takes the focus); told as NoFocusedControl.
    FocusInPassing,
};

class ECaptureFailed : public EZeltoError {
public:
    explicit ECaptureFailed(TCaptureFailure reason)
        : EZeltoError(messageOf(reason)), reason_(reason) {}
    TCaptureFailure reason() const { return reason_; }

private:
    static QString messageOf(TCaptureFailure reason) {
        switch (reason) {
            case TCaptureFailure::NotAttached:
                return ForeignTextMessage::NotAttached;
            case TCaptureFailure::NoForeignSource:
                return ForeignTextMessage::NoForeignSource;
            case TCaptureFailure::NoFocusedControl:
            case TCaptureFailure::NoText:
            case TCaptureFailure::FocusInPassing:
                break;
        }
        return ForeignTextMessage::NoFocusedControl;
    }

    TCaptureFailure reason_;
};

// Reads the focused control of the foreground application, which may be Zelto itself.
// What a capture gave: its text, or the failure it threw, to be thrown again where it is
// taken.
class TCaptureResult {
public:
    template <typename Capture>
    static TCaptureResult of(Capture capture) {
        TCaptureResult result;
        try {
            result.text_ = capture();
        } catch (...) {
            result.failure_ = std::current_exception();
        }
        return result;
    }
    QString text() const {
        if (failure_) std::rethrow_exception(failure_);
        return text_;
    }
    bool failedWith(TCaptureFailure reason) const {
        try {
            text();
        } catch (const ECaptureFailed& failure) {
            return failure.reason() == reason;
        } catch (...) {
        }
        return false;
    }

private:
    QString text_;
    std::exception_ptr failure_;
};

class TForeignText {
public:
    virtual ~TForeignText() = default;

    // What the user means in the control: its selection, else a single-line control's whole
    // text, else the word at the caret (LookupText); a control without a text interface gives
    // its name (a button's caption), but a document, frame or panel never does. On Windows,
    // where a window's text may be its title, no name is ever given.
    // Throws ECaptureFailed with the reason when there is no text to look up.
    virtual QString focusedText() = 0;

    // focusedText() without waiting for it: done runs on the GUI thread with its outcome. A
    // request made while another is still pending supersedes it, whose done never runs. Here
    // at once; a capture that may wait on other applications waits elsewhere.
    using TDone = std::function<void(const TCaptureResult& result)>;
    virtual void requestFocusedText(TDone done) {
        done(TCaptureResult::of([this] { return focusedText(); }));
    }

    // Called on the thread the capture runs on (the GUI thread, for createForeignText()'s)
    // each time a control of another application takes the focus
    // (gained) or loses it, or a window of another application stops being active (not
    // gained), in the order each application reports it; application is its process id.
    // Calling back into the capture from the handler is not allowed: it runs inside the
    // bus's dispatch.
    using TFocusChange = std::function<void(qint64 application, bool gained)>;
    virtual void onFocusChange(TFocusChange handler) = 0;
};

// Zelto's own focused widget when one of its windows has the focus, else the platform's
// capture of another application's (AT-SPI, desktop/atspicapture.h; on Windows the window
// messages, desktop/windows/win32capture.h), which runs on a thread of its own
// (desktop/capturethread.h) so that a slow application never holds the window up.
std::unique_ptr<TForeignText> createForeignText();
