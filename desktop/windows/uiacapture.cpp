#include "desktop/windows/uiacapture.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "desktop/foreigntext.h"
#include "desktop/lookuptext.h"
#include "desktop/windows/textsnapshot.h"
#include "desktop/windows/uiaclient.h"

namespace {

using namespace UiaClient;

// The client functions take no timeout: a program that does not answer within this is left
// to finish on a thread of its own.
constexpr auto kAnswer = std::chrono::milliseconds(1000);

class TVariant {
public:
    TVariant() { VariantInit(&value); }
    ~TVariant() { VariantClear(&value); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;
    VARIANT value;
};

template <typename Handle, auto TApi::*release>
class THandle {
public:
    explicit THandle(const TApi& api) : api_(&api) {}
    ~THandle() {
        if (handle) (api_->*release)(handle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    THandle(THandle&& other) noexcept
        : handle(std::exchange(other.handle, nullptr)), api_(other.api_) {}
    THandle& operator=(THandle&& other) noexcept {
        std::swap(handle, other.handle);
        std::swap(api_, other.api_);
        return *this;
    }
    Handle handle = nullptr;

private:
    const TApi* api_;
};

using TNode = THandle<HUIANODE, &TApi::nodeRelease>;
using TPattern = THandle<HUIAPATTERNOBJECT, &TApi::patternRelease>;
using TRangeHandle = THandle<HUIATEXTRANGE, &TApi::rangeRelease>;

class TArray {
public:
    ~TArray() {
        if (array) SafeArrayDestroy(array);
    }
    SAFEARRAY* array = nullptr;
};

// The node a request's data starts with (UI Automation's cached data: a row per element,
// the element first).
std::optional<TNode> firstNode(const TApi& api, SAFEARRAY* data) {
    if (!data) return std::nullopt;
    LONG first[2] = {0, 0};
    TVariant element;
    if (FAILED(SafeArrayGetElement(data, first, &element.value))) return std::nullopt;
    TNode node(api);
    if (FAILED(api.nodeFromVariant(&element.value, &node.handle)) || !node.handle)
        return std::nullopt;
    return node;
}

TCondition kTrue{kConditionTrue};
TCacheRequest elementOnly() { return {&kTrue, kScopeElement, nullptr, 0, nullptr, 0, 1}; }

// The property as the element tells it: empty where it does not (UI Automation's reserved
// value for that, or a failure).
void property(const TApi& api, HUIANODE node, PROPERTYID id, TVariant& value) {
    if (FAILED(api.propertyValue(node, id, &value.value))) VariantClear(&value.value);
    IUnknown* notSupported = nullptr;
    if (value.value.vt == VT_UNKNOWN && SUCCEEDED(api.reservedNotSupported(&notSupported)) &&
        value.value.punkVal == notSupported)
        VariantClear(&value.value);
}

bool flag(const TApi& api, HUIANODE node, PROPERTYID id) {
    TVariant value;
    property(api, node, id, value);
    return value.value.vt == VT_BOOL && value.value.boolVal;
}

std::optional<QString> textProperty(const TApi& api, HUIANODE node, PROPERTYID id) {
    TVariant value;
    property(api, node, id, value);
    if (value.value.vt != VT_BSTR) return std::nullopt;
    return QString::fromWCharArray(value.value.bstrVal, int(SysStringLen(value.value.bstrVal)));
}

// The element with the keyboard focus, which must lie in control's program. Where the system
// cannot tell it (Wine, whose UiaNodeFromFocus is a stub and whose navigation below another
// program's window never returns (8.0)), the element that control itself is, if it has the
// focus: a Qt window there, never its field.
std::optional<TNode> focusedElement(const TApi& api, HWND control) {
    if (!api.nodeFromFocus) {
        TNode window(api);
        if (FAILED(api.nodeFromHandle(control, &window.handle)) || !window.handle ||
            !flag(api, window.handle, UIA_HasKeyboardFocusPropertyId))
            return std::nullopt;
        return window;
    }
    TCacheRequest request = elementOnly();
    TArray data;
    BSTR structure = nullptr;
    const HRESULT found = api.nodeFromFocus(&request, &data.array, &structure);
    SysFreeString(structure);
    if (FAILED(found)) return std::nullopt;
    std::optional<TNode> node = firstNode(api, data.array);
    DWORD process = 0;
    GetWindowThreadProcessId(control, &process);
    TVariant owner;
    if (node) property(api, node->handle, UIA_ProcessIdPropertyId, owner);
    if (owner.value.vt != VT_I4 || DWORD(owner.value.lVal) != process) return std::nullopt;
    return node;
}

std::optional<TRangeHandle> rangeIn(const TApi& api, SAFEARRAY* ranges) {
    LONG lower = 0, upper = -1;
    if (!ranges || SafeArrayGetDim(ranges) != 1 || FAILED(SafeArrayGetLBound(ranges, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(ranges, 1, &upper)) || upper < lower)
        return std::nullopt;
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(ranges, &type);
    TVariant element;
    if (type == VT_VARIANT) {
        if (FAILED(SafeArrayGetElement(ranges, &lower, &element.value))) return std::nullopt;
    } else if (type == VT_UNKNOWN) {
        element.value.vt = VT_UNKNOWN;
        if (FAILED(SafeArrayGetElement(ranges, &lower, &element.value.punkVal)))
            element.value.vt = VT_EMPTY;
    }
    TRangeHandle range(api);
    if (FAILED(api.rangeFromVariant(&element.value, &range.handle)) || !range.handle)
        return std::nullopt;
    return range;
}

std::optional<QString> rangeText(const TApi& api, HUIATEXTRANGE range) {
    BSTR read = nullptr;
    if (FAILED(api.rangeText(range, LookupText::kMaxRead, &read)) || !read) return std::nullopt;
    QString text = QString::fromWCharArray(read, int(SysStringLen(read)));
    SysFreeString(read);
    return text;
}

// The element's selection, or the text around its caret where the element is a document:
// from its text pattern, where it has one.
std::optional<TTextSnapshot> selectionOrCaret(const TApi& api, HUIANODE node, bool document) {
    if (!api.readsText() || !flag(api, node, UIA_IsTextPatternAvailablePropertyId))
        return std::nullopt;
    TPattern pattern(api);
    if (FAILED(api.patternProvider(node, UIA_TextPatternId, &pattern.handle)) || !pattern.handle)
        return std::nullopt;
    TArray ranges;
    if (FAILED(api.selection(pattern.handle, &ranges.array))) return std::nullopt;
    const std::optional<TRangeHandle> selected = rangeIn(api, ranges.array);
    if (!selected) return std::nullopt;
    int length = 0;
    if (FAILED(
            api.rangeCompareEndpoints(selected->handle, kStart, selected->handle, kEnd, &length)))
        return std::nullopt;
    if (length != 0) {
        std::optional<QString> text = rangeText(api, selected->handle);
        if (!text) return std::nullopt;
        const int units = int(text->size());
        return TTextSnapshot(std::move(*text), 0, units, units, false);
    }
    // A caret: the word there, for which a stretch on either side is enough.
    TRangeHandle around(api);
    int before = 0, after = 0;
    if (FAILED(api.rangeClone(selected->handle, &around.handle)) ||
        FAILED(api.rangeMoveEndpointByUnit(around.handle, kStart, kCharacter,
                                           -LookupText::kWordReach, &before)) ||
        FAILED(api.rangeMoveEndpointByUnit(around.handle, kEnd, kCharacter, LookupText::kWordReach,
                                           &after)))
        return std::nullopt;
    std::optional<QString> text = rangeText(api, around.handle);
    if (!text) return std::nullopt;
    // A field with a caret means its whole text, its value; so does a single line.
    if (!document && !text->contains(u'\n') && !text->contains(u'\r')) return std::nullopt;
    return TTextSnapshot(std::move(*text), 0, 0, -before, true);
}

}  // namespace

QString uiaReadFocused(const TApi& api, HWND control) {
    std::optional<TNode> element = focusedElement(api, control);
    if (!element) throw ECaptureFailed(TCaptureFailure::NoFocusedControl);
    const HUIANODE node = element->handle;
    if (flag(api, node, UIA_IsPasswordPropertyId)) throw ECaptureFailed(TCaptureFailure::NoText);
    TVariant type;
    property(api, node, UIA_ControlTypePropertyId, type);
    const bool document = type.value.vt == VT_I4 && type.value.lVal == kDocumentControlTypeId;
    std::optional<TTextSnapshot> text = selectionOrCaret(api, node, document);
    if (!text) {
        std::optional<QString> value = textProperty(api, node, UIA_ValueValuePropertyId);
        if (!value) throw ECaptureFailed(TCaptureFailure::NoText);
        text.emplace(std::move(*value), 0, 0, -1, false);
    }
    if (std::optional<QString> meant = LookupText::lookedUp(*text)) return *meant;
    throw ECaptureFailed(TCaptureFailure::NoText);
}

QString uiaFocusedText(HWND control) {
    const TApi* api = UiaClient::api();
    if (!api) throw ECaptureFailed(TCaptureFailure::NoText);
    struct TShared {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<TCaptureResult> result;
    };
    auto shared = std::make_shared<TShared>();
    std::thread([shared, api, control] {
        // UI Automation speaks COM, in an apartment of its own on this thread.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        TCaptureResult result =
            TCaptureResult::of([api, control] { return uiaReadFocused(*api, control); });
        if (SUCCEEDED(com)) CoUninitialize();
        const std::lock_guard<std::mutex> held(shared->lock);
        shared->result = std::move(result);
        shared->answered.notify_one();
    }).detach();
    std::unique_lock<std::mutex> held(shared->lock);
    if (!shared->answered.wait_for(held, kAnswer, [&] { return shared->result.has_value(); }))
        throw ECaptureFailed(TCaptureFailure::NotAttached);
    return shared->result->text();
}
