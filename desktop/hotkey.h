#pragma once

#include <QKeyCombination>
#include <QObject>
#include <memory>

// A key combination that reaches the program whichever application has the keyboard focus.
class THotkey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the combination cannot be had: another client holds it, or the session
    // offers no global keys. Registering an id again replaces its combination.
    virtual bool registerHotkey(int id, QKeyCombination combination) = 0;
    virtual void unregisterHotkey(int id) = 0;
    // True where the key never moves the focus: the desktop keeps it to itself and the
    // foreground application goes on holding the focus (the Wayland portal, Windows'
    // registered keys). Elsewhere a grab takes it for a moment (X11, which tells by grabbed)
    // or nothing says.
    virtual bool keepsFocus() const { return false; }

signals:
    // On the release of the combination's key: acting on the press would find the
    // foreign application still without focus while the key is grabbed. Through the
    // Wayland portal, when the desktop reports the shortcut (it keeps the key to itself).
    void activated(int id);
    // On the press, where the key is grabbed from the session (X11): the grab takes the focus
    // from the foreground application, which gets it back only after activated.
    void grabbed(int id);
    // Where the desktop answers later (the Wayland portal), registerHotkey's true means
    // "asked"; this comes once if the desktop then refuses or cannot be reached. Show the
    // same message as for false.
    void registrationFailed(int id);
};

// The implementation that fits the running session.
std::unique_ptr<THotkey> createHotkey();
