#include "desktop/windows/win32capture.h"

#include <windows.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <memory>
#include <optional>

#include "desktop/lookuptext.h"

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
    GetClassNameW(control, name, std::size(name));
    const QString className = QString::fromWCharArray(name);
    return className.compare(QLatin1String("Edit"), Qt::CaseInsensitive) == 0 ||
           className.startsWith(QLatin1String("RichEdit"), Qt::CaseInsensitive);
}

// An edit or rich-edit control's text through its messages, read once. Offsets from
// EM_GETSEL count UTF-16 units; the lookup's count characters.
class TEditText : public TTextControl {
public:
    TEditText(HWND control, QString text) : control_(control), text_(std::move(text)) {
        DWORD start = 0, end = 0;
        if (ask(control, EM_GETSEL, WPARAM(&start), LPARAM(&end))) {
            start_ = characters(int(start));
            end_ = characters(int(end));
        }
    }

    int characterCount() override { return int(text_.toUcs4().size()); }
    int caretOffset() override { return end_; }
    int selectionCount() override { return end_ > start_ ? 1 : 0; }
    TRange selection(int) override { return {start_, end_}; }
    QString text(int start, int end) override {
        const QList<uint> chars = text_.toUcs4();
        start = std::clamp<int>(start, 0, int(chars.size()));
        end = std::clamp<int>(end, start, int(chars.size()));
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + start,
                                 end - start);
    }
    bool multiLine() override { return GetWindowLongW(control_, GWL_STYLE) & ES_MULTILINE; }
    // An edit control holds plain text: nothing embedded.
    std::unique_ptr<TTextControl> embedded(int) override { return nullptr; }

private:
    int characters(int units) const {
        const QStringView head = QStringView(text_).left(std::clamp<int>(units, 0, text_.size()));
        return int(head.toUcs4().size());
    }

    HWND control_;
    QString text_;
    int start_ = 0;
    int end_ = -1;
};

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
    if (!isEdit(control)) {
        const QString caption = LookupText::withoutObjects(textOf(control));
        if (caption.isEmpty()) throw ECaptureFailed(TCaptureFailure::NoText);
        return caption;
    }
    // A password control hands out nothing; Windows itself refuses WM_GETTEXT on one.
    if (ask(control, EM_GETPASSWORDCHAR).value_or(1) != 0)
        throw ECaptureFailed(TCaptureFailure::NoText);
    TEditText text(control, textOf(control));
    if (std::optional<QString> meant = LookupText::lookedUp(text)) return *meant;
    throw ECaptureFailed(TCaptureFailure::NoText);
}
