// The UI Automation read against a stand-in for uiautomationcore's client functions: Wine's
// gives no element's text (test_win32capture says what it lacks), so which text is taken from
// an element's text pattern and value is tried here on elements made up for it. Every handle
// the read is given must be released.
#include <gtest/gtest.h>
#include <windows.h>

#include <QString>
#include <algorithm>
#include <deque>
#include <optional>
#include <string>

#include "desktop/foreigntext.h"
#include "desktop/windows/uiacapture.h"
#include "desktop/windows/uiaclient.h"

namespace {

using namespace UiaClient;

constexpr int kEditControlTypeId = 50004;

struct TElement {
    DWORD process = GetCurrentProcessId();
    int controlType = kEditControlTypeId;
    bool password = false;
    bool textPattern = false;
    std::wstring text;  // the text pattern's document
    int selectionStart = 0;
    int selectionEnd = 0;  // at selectionStart: the caret
    std::optional<std::wstring> value;
};

struct TRange {
    int start;
    int end;
};

// The one element with the focus, and the handles given out and not yet released.
TElement focused;
std::deque<TRange> ranges;
int held = 0;

class TNotSupported : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
} notSupported;

VARIANT byReference(void* target) {
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_UI1;
    reference.pbVal = static_cast<BYTE*>(target);
    return reference;
}

HRESULT WINAPI nodeFromFocus(TCacheRequest*, SAFEARRAY** data, BSTR* structure) {
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
    *data = SafeArrayCreate(VT_VARIANT, 2, bounds);
    LONG first[2] = {0, 0};
    VARIANT node = byReference(&focused);
    SafeArrayPutElement(*data, first, &node);
    *structure = nullptr;
    return S_OK;
}

HRESULT WINAPI nodeFromVariant(VARIANT* reference, HUIANODE* node) {
    ++held;
    *node = reinterpret_cast<HUIANODE>(reference->pbVal);
    return S_OK;
}

BOOL WINAPI nodeRelease(HUIANODE) { return --held, TRUE; }

HRESULT WINAPI propertyValue(HUIANODE node, PROPERTYID id, VARIANT* value) {
    const TElement& element = *reinterpret_cast<TElement*>(node);
    VariantInit(value);
    const auto flag = [value](bool set) {
        value->vt = VT_BOOL;
        value->boolVal = set ? VARIANT_TRUE : VARIANT_FALSE;
    };
    switch (id) {
        case UIA_ProcessIdPropertyId:
            value->vt = VT_I4;
            value->lVal = LONG(element.process);
            break;
        case UIA_ControlTypePropertyId:
            value->vt = VT_I4;
            value->lVal = element.controlType;
            break;
        case UIA_HasKeyboardFocusPropertyId:
            flag(true);
            break;
        case UIA_IsPasswordPropertyId:
            flag(element.password);
            break;
        case UIA_IsTextPatternAvailablePropertyId:
            flag(element.textPattern);
            break;
        case UIA_NamePropertyId:
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(L"Düğme");
            break;
        case UIA_ValueValuePropertyId:
            if (element.value) {
                value->vt = VT_BSTR;
                value->bstrVal = SysAllocString(element.value->c_str());
            } else {
                value->vt = VT_UNKNOWN;
                value->punkVal = &notSupported;
            }
            break;
    }
    return S_OK;
}

HRESULT WINAPI reservedNotSupported(IUnknown** value) {
    *value = &notSupported;
    return S_OK;
}

HRESULT WINAPI patternProvider(HUIANODE node, PATTERNID id, HUIAPATTERNOBJECT* pattern) {
    const TElement& element = *reinterpret_cast<TElement*>(node);
    *pattern = nullptr;
    if (id != UIA_TextPatternId || !element.textPattern) return S_OK;
    ++held;
    *pattern = reinterpret_cast<HUIAPATTERNOBJECT>(node);
    return S_OK;
}

BOOL WINAPI patternRelease(HUIAPATTERNOBJECT) { return --held, TRUE; }

HRESULT WINAPI selection(HUIAPATTERNOBJECT, SAFEARRAY** selected) {
    ranges.push_back({focused.selectionStart, focused.selectionEnd});
    *selected = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    LONG first = 0;
    VARIANT range = byReference(&ranges.back());
    SafeArrayPutElement(*selected, &first, &range);
    return S_OK;
}

HRESULT WINAPI rangeFromVariant(VARIANT* reference, HUIATEXTRANGE* range) {
    ++held;
    *range = reinterpret_cast<HUIATEXTRANGE>(reference->pbVal);
    return S_OK;
}

BOOL WINAPI rangeRelease(HUIATEXTRANGE) { return --held, TRUE; }

TRange& rangeOf(HUIATEXTRANGE range) { return *reinterpret_cast<TRange*>(range); }

HRESULT WINAPI rangeClone(HUIATEXTRANGE range, HUIATEXTRANGE* copy) {
    ranges.push_back(rangeOf(range));
    ++held;
    *copy = reinterpret_cast<HUIATEXTRANGE>(&ranges.back());
    return S_OK;
}

HRESULT WINAPI rangeCompareEndpoints(HUIATEXTRANGE range, TEndpoint endpoint, HUIATEXTRANGE target,
                                     TEndpoint targetEndpoint, int* order) {
    const auto at = [](const TRange& r, TEndpoint e) { return e == kStart ? r.start : r.end; };
    *order = at(rangeOf(range), endpoint) - at(rangeOf(target), targetEndpoint);
    return S_OK;
}

// As UI Automation moves an endpoint: no further than the document reaches, the other
// endpoint pushed along where they would cross.
HRESULT WINAPI rangeMoveEndpointByUnit(HUIATEXTRANGE range, TEndpoint endpoint, TTextUnit,
                                       int count, int* moved) {
    TRange& r = rangeOf(range);
    int& end = endpoint == kStart ? r.start : r.end;
    const int was = end;
    end = std::clamp(end + count, 0, int(focused.text.size()));
    *moved = end - was;
    if (r.start > r.end) (endpoint == kStart ? r.end : r.start) = end;
    return S_OK;
}

HRESULT WINAPI rangeText(HUIATEXTRANGE range, int maxLength, BSTR* text) {
    const TRange& r = rangeOf(range);
    const int length = maxLength < 0 ? r.end - r.start : std::min(maxLength, r.end - r.start);
    *text = SysAllocStringLen(focused.text.data() + r.start, UINT(length));
    return S_OK;
}

const TApi kApi = {
    .nodeFromFocus = nodeFromFocus,
    .nodeFromHandle = nullptr,
    .nodeFromVariant = nodeFromVariant,
    .nodeRelease = nodeRelease,
    .propertyValue = propertyValue,
    .reservedNotSupported = reservedNotSupported,
    .patternProvider = patternProvider,
    .patternRelease = patternRelease,
    .selection = selection,
    .rangeFromVariant = rangeFromVariant,
    .rangeRelease = rangeRelease,
    .rangeClone = rangeClone,
    .rangeCompareEndpoints = rangeCompareEndpoints,
    .rangeMoveEndpointByUnit = rangeMoveEndpointByUnit,
    .rangeText = rangeText,
};

const QString kRefused = QStringLiteral("error: Ekran metni yakalanamadı");

struct TCase {
    const char* name;
    TElement element;
    QString expected;
};

TElement field(std::wstring text, int start, int end, int controlType = kEditControlTypeId) {
    TElement element;
    element.controlType = controlType;
    element.textPattern = true;
    element.text = text;
    element.selectionStart = start;
    element.selectionEnd = end;
    element.value = text;
    return element;
}

TElement document(std::wstring text, int caret) {
    TElement element = field(std::move(text), caret, caret, kDocumentControlTypeId);
    element.value.reset();
    return element;
}

TElement valueOnly(std::optional<std::wstring> value) {
    TElement element;
    element.value = std::move(value);
    return element;
}

TElement password() {
    TElement element = field(L"gizli", 0, 5);
    element.password = true;
    return element;
}

TElement otherProgram() {
    TElement element = field(L"elma", 0, 4);
    element.process = GetCurrentProcessId() + 1;
    return element;
}

std::wstring farCaretDocument() {
    std::wstring text;
    for (int i = 0; i < 1000; ++i) text += L"a ";
    text += L"kelime";
    for (int i = 0; i < 1000; ++i) text += L" b";
    return text;
}

class UiaCaptureTest : public testing::TestWithParam<TCase> {};

TEST_P(UiaCaptureTest, ReadsWhatTheUserMeans) {
    focused = GetParam().element;
    ranges.clear();
    const HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    QString text;
    try {
        text = uiaReadFocused(kApi, window);
    } catch (const ECaptureFailed& error) {
        text = QStringLiteral("error: ") + error.what();
    }
    DestroyWindow(window);
    EXPECT_EQ(text.toStdString(), GetParam().expected.toStdString());
    EXPECT_EQ(held, 0) << "handles not released";
}

INSTANTIATE_TEST_SUITE_P(
    Elements, UiaCaptureTest,
    testing::Values(TCase{"selection_first", field(L"elma armut", 5, 10), "armut"},
                    TCase{"field_caret_whole_value", field(L"elma armut", 3, 3), "elma armut"},
                    TCase{"multiline_word_at_caret", field(L"bir\r\niki üç", 8, 8), "iki"},
                    TCase{"document_word_at_caret", document(L"bir iki üç", 5), "iki"},
                    TCase{"document_far_into_the_text", document(farCaretDocument(), 2003),
                          "kelime"},
                    // The caret counted in UTF-16 units, past a character that takes two.
                    TCase{"document_caret_after_surrogates", document(L"😀 elma", 5), "elma"},
                    TCase{"value_without_text_pattern", valueOnly(L"kiraz"), "kiraz"},
                    TCase{"name_never_read", valueOnly(std::nullopt), kRefused},
                    TCase{"password_never_read", password(), kRefused},
                    TCase{"other_programs_focus_never_read", otherProgram(), kRefused}),
    [](const testing::TestParamInfo<TCase>& info) { return info.param.name; });

}  // namespace
