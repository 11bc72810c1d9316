#include "desktop/windows/win32capture.h"

#include <windows.h>

#include <QString>
#include <algorithm>
#include <optional>
#include <utility>

#include "desktop/lookuptext.h"
#include "desktop/windows/textsnapshot.h"
#include "desktop/windows/uiacapture.h"

namespace {

// A program that does not answer within this holds up no lookup.
constexpr UINT kAnswerMs = 500;

std::optional<LRESULT> ask(HWND control, UINT message, WPARAM w = 0, LPARAM l = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(control, message, w, l, SMTO_ABORTIFHUNG, kAnswerMs, &result))
        return std::nullopt;
    return LRESULT(result);
}

bool isEdit(HWND control) {
    wchar_t name[64] = {};
    RealGetWindowClassW(control, name, std::size(name));
    const QString className = QString::fromWCharArray(name);
    if (className.compare(QLatin1String("Edit"), Qt::CaseInsensitive) == 0 ||
        className.startsWith(QLatin1String("RichEdit"), Qt::CaseInsensitive))
        return true;
    // Delphi's, Visual Basic's and Windows Forms' edits are the system's edit under a class name
    // of their own, which Wine's real class does not see through; every edit has a line, any
    // other window answers the question with 0.
    return ask(control, EM_GETLINECOUNT).value_or(0) >= 1;
}

// An edit or rich-edit control's selection and caret through its messages.
TTextSnapshot editText(HWND control, QString text) {
    DWORD start = 0, end = 0;
    const bool known = ask(control, EM_GETSEL, WPARAM(&start), LPARAM(&end)).has_value();
    const bool multiLine = GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE;
    return TTextSnapshot(std::move(text), int(start), int(end), known ? int(end) : -1, multiLine);
}

QString textOf(HWND control) {
    const std::optional<LRESULT> length = ask(control, WM_GETTEXTLENGTH);
    if (!length) throw ECaptureFailed(TCaptureFailure::NotAttached);
    const int units = int(std::min<LRESULT>(*length, 2 * LookupText::kMaxRead));
    std::wstring buffer(size_t(units) + 1, L'\0');
    const std::optional<LRESULT> got =
        ask(control, WM_GETTEXT, WPARAM(buffer.size()), LPARAM(buffer.data()));
    if (!got) throw ECaptureFailed(TCaptureFailure::NotAttached);
    return QString::fromWCharArray(buffer.data(), int(std::min<LRESULT>(*got, units)));
}

}  // namespace

QString TWin32Capture::focusedText() {
    const HWND foreground = GetForegroundWindow();
    if (!foreground) throw ECaptureFailed(TCaptureFailure::NoForeignSource);
    const DWORD thread = GetWindowThreadProcessId(foreground, nullptr);
    const DWORD own = GetCurrentThreadId();
    // GetFocus answers for the threads attached to this one's input state only.
    if (thread != own && !AttachThreadInput(own, thread, TRUE))
        throw ECaptureFailed(TCaptureFailure::NotAttached);
    const HWND control = GetFocus();
    if (thread != own) AttachThreadInput(own, thread, FALSE);
    if (!control) throw ECaptureFailed(TCaptureFailure::NoFocusedControl);
    // Other toolkits draw their controls inside a window of their own, whose text is its title.
    if (!isEdit(control)) return uiaFocusedText(control);
    // A password control hands out nothing; Windows itself refuses WM_GETTEXT on one.
    if (ask(control, EM_GETPASSWORDCHAR).value_or(1) != 0)
        throw ECaptureFailed(TCaptureFailure::NoText);
    TTextSnapshot text = editText(control, textOf(control));
    if (std::optional<QString> meant = LookupText::lookedUp(text)) return *meant;
    throw ECaptureFailed(TCaptureFailure::NoText);
}
