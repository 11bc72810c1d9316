/*
 * Looks up the UI Automation client's functions by name and keeps them in one table for the life
 * of the process. api() hands the table out only if the functions for finding an element and
 * reading its properties are there. The text functions may still be null, so callers ask
 * readsText() before using them.
 */
#include "desktop/windows/uiaclient.h"

namespace UiaClient {
namespace {

template <typename Function>
void resolve(HMODULE library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The table starts all null, so either early return leaves the remaining entries null for the
// later checks.
TApi load() {
    TApi api{};
    // The library is not freed, which keeps the resolved pointers valid.
    const HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
    if (!library) return api;
    resolve(library, api.nodeFromHandle, "UiaNodeFromHandle");
    resolve(library, api.nodeFromVariant, "UiaHUiaNodeFromVariant");
    resolve(library, api.nodeRelease, "UiaNodeRelease");
    resolve(library, api.propertyValue, "UiaGetPropertyValue");
    resolve(library, api.reservedNotSupported, "UiaGetReservedNotSupportedValue");
    // Wine's (8.0) exports these as stubs that end the calling process.
    if (underWine()) return api;
    resolve(library, api.nodeFromFocus, "UiaNodeFromFocus");
    resolve(library, api.patternProvider, "UiaGetPatternProvider");
    resolve(library, api.patternRelease, "UiaPatternRelease");
    resolve(library, api.selection, "TextPattern_GetSelection");
    resolve(library, api.rangeFromVariant, "UiaHTextRangeFromVariant");
    resolve(library, api.rangeRelease, "UiaTextRangeRelease");
    resolve(library, api.rangeClone, "TextRange_Clone");
    resolve(library, api.rangeCompareEndpoints, "TextRange_CompareEndpoints");
    resolve(library, api.rangeMoveEndpointByUnit, "TextRange_MoveEndpointByUnit");
    resolve(library, api.rangeText, "TextRange_GetText");
    return api;
}

}  // namespace

const TApi* api() {
    // Loaded on the first call only; C++ makes concurrent first calls wait for it.
    static const TApi loaded = load();
    // nodeFromFocus is not required: without it focusedElement() falls back to nodeFromHandle.
    const bool usable = loaded.nodeFromHandle && loaded.nodeFromVariant && loaded.nodeRelease &&
                        loaded.propertyValue && loaded.reservedNotSupported;
    return usable ? &loaded : nullptr;
}

bool TApi::readsText() const {
    return patternProvider && patternRelease && selection && rangeFromVariant && rangeRelease &&
           rangeClone && rangeCompareEndpoints && rangeMoveEndpointByUnit && rangeText;
}

}  // namespace UiaClient
