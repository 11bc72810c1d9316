#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>

class THotkey;
class TForeignText;

// The moment after the lookup key when the foreground application can be read. The key's
// X grab takes the focus from it (GTK drops its focused state, LibreOffice deactivates its
// window), and it takes the focus back only after the grab has ended: the lookup waits for
// the bus to report that, at most boundMs after the key, or lostBoundMs once the bus has
// reported the loss and no return since (the focus is on its way back), and as long as Qt still
// counts one of this program's windows focused that the server no longer does. With a
// target that reports nothing, boundMs is the whole wait; where the key keeps the focus in
// place (the Wayland portal) there is none.
class TFocusReturn : public QObject {
    Q_OBJECT
public:
    TFocusReturn(THotkey& hotkey, TForeignText& capture, int boundMs, int lostBoundMs);
    ~TFocusReturn() override;
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

    // After the key's activation: settled follows once, when the focus is back (at once when
    // it already is, or when one of this program's windows has it) or when the bound is up.
    void await();
    // When the lookup that followed settled found the focus only passing through (Firefox's
    // content area holds it before the page's field takes it): unless boundMs since the key
    // are up, waits on within them, until the next report of a focus taken back, and returns
    // true: settled follows again. Else false.
    bool awaitFurther(int boundMs);

signals:
    void settled();

private:
    void forget(bool grabbed);
    qint64 settling() const;  // how long the last focus report has yet to stand
    bool qtLags() const;
    bool returnAwaited() const;  // a loss lately reported, and no return since
    void onTimeout();
    void onFocusChange(qint64 application, bool gained);

    const THotkey& hotkey_;
    TForeignText& capture_;
    int boundMs_;
    int lostBoundMs_;
    bool grabbed_ = false;  // a grab took the focus since the last lookup
    // The applications that lost the focus lately: what the others report is older news,
    // still on its way when the grab began.
    struct TLoss {
        QElapsedTimer reported;
        bool returned = false;  // reported the focus back since
    };
    std::map<qint64, TLoss> lost_;
    bool focusBack_ = false;  // one of them has taken it back
    bool own_ = false;        // this program's window had the focus at the key
    bool kept_ = false;       // the key left the focus where it was
    QElapsedTimer sinceGain_;
    QElapsedTimer waited_;
    QTimer wait_;
};
