#pragma once

// The UI Automation client's flat functions in uiautomationcore.dll, as the Windows SDK's
// UIAutomationCoreApi.h declares them; MinGW-w64's headers carry only the provider side and
// the identifiers, and no import library: they are looked up when first needed. Their
// uiautomationcoreapi.h does not build as C++ (a parameter named new): its handles are
// declared here.
#include <uiautomationclient.h>
#include <windows.h>

DECLARE_HANDLE(HUIANODE);
DECLARE_HANDLE(HUIAPATTERNOBJECT);
DECLARE_HANDLE(HUIATEXTRANGE);

namespace UiaClient {

constexpr int kDocumentControlTypeId = 50030;

enum TConditionType { kConditionTrue = 0 };

struct TCondition {
    TConditionType type;
};

enum TTreeScope { kScopeElement = 1 };

struct TCacheRequest {
    TCondition* viewCondition;
    TTreeScope scope;
    PROPERTYID* properties;
    int propertyCount;
    PATTERNID* patterns;
    int patternCount;
    int elementMode;  // 1: AutomationElementMode_Full
};

enum TEndpoint { kStart = 0, kEnd = 1 };
enum TTextUnit { kCharacter = 0 };

// Each function null where the system lacks it.
struct TApi {
    // Whether the text pattern's functions are all there.
    bool readsText() const;

    HRESULT(WINAPI* nodeFromFocus)(TCacheRequest*, SAFEARRAY**, BSTR*);
    HRESULT(WINAPI* nodeFromHandle)(HWND, HUIANODE*);
    HRESULT(WINAPI* nodeFromVariant)(VARIANT*, HUIANODE*);
    BOOL(WINAPI* nodeRelease)(HUIANODE);
    HRESULT(WINAPI* propertyValue)(HUIANODE, PROPERTYID, VARIANT*);
    HRESULT(WINAPI* reservedNotSupported)(IUnknown**);
    HRESULT(WINAPI* patternProvider)(HUIANODE, PATTERNID, HUIAPATTERNOBJECT*);
    BOOL(WINAPI* patternRelease)(HUIAPATTERNOBJECT);
    HRESULT(WINAPI* selection)(HUIAPATTERNOBJECT, SAFEARRAY**);
    HRESULT(WINAPI* rangeFromVariant)(VARIANT*, HUIATEXTRANGE*);
    BOOL(WINAPI* rangeRelease)(HUIATEXTRANGE);
    HRESULT(WINAPI* rangeClone)(HUIATEXTRANGE, HUIATEXTRANGE*);
    HRESULT(WINAPI* rangeCompareEndpoints)
    (HUIATEXTRANGE, TEndpoint, HUIATEXTRANGE, TEndpoint, int*);
    HRESULT(WINAPI* rangeMoveEndpointByUnit)(HUIATEXTRANGE, TEndpoint, TTextUnit, int, int*);
    HRESULT(WINAPI* rangeText)(HUIATEXTRANGE, int, BSTR*);
};

// Null where the system has no UI Automation client that can find an element.
const TApi* api();

}  // namespace UiaClient
