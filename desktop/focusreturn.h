#pragma once

#include <QObject>
#include <QTimer>

class THotkey;
class TForeignText;

// The moment after the lookup key when the foreground application can be read. The key's
// X grab takes the focus from it (GTK drops its focused state, LibreOffice deactivates its
// window), and it takes the focus back only after the grab has ended: the lookup waits for
// the bus to report that, at most boundMs after the key. Without a grab (the Wayland portal)
// or with a target that never reports its focus, that bound is the whole wait.
class TFocusReturn : public QObject {
    Q_OBJECT
public:
    TFocusReturn(THotkey& hotkey, TForeignText& capture, int boundMs);
    ~TFocusReturn() override;
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

    // After the key's activation: settled follows once, when the focus is back (at once when
    // it already is, or when one of this program's windows has it) or when the bound is up.
    void await();

signals:
    void settled();

private:
    void onFocusChange(bool gained);

    TForeignText& capture_;
    int boundMs_;
    bool grabbed_ = false;    // a grab took the focus since the last lookup
    bool focusBack_ = false;  // and since then a control of another application took it
    QTimer wait_;
};
