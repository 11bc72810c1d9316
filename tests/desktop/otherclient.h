#pragma once

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

// A second X client that grabs Alt+Shift+F9 itself, as another program would.
class TOtherClient {
public:
    TOtherClient() : display_(XOpenDisplay(nullptr)), connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        keycode_ = XKeysymToKeycode(display_, XK_F9);
        modifiers_ = XCB_MOD_MASK_SHIFT | XkbKeysymToModifiers(display_, XK_Alt_L);
        numLock_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
    }
    ~TOtherClient() {
        // Released and confirmed before leaving, so the next client never races the server.
        xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_disconnect(connection_);
        XCloseDisplay(display_);
    }

    uint16_t capsLock() const { return XCB_MOD_MASK_LOCK; }
    uint16_t numLock() const { return numLock_; }

    bool grab(uint16_t locks) {
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers_ | locks, keycode_,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return error == nullptr;
    }

    bool grabAllLockVariants() {
        return grab(0) && grab(capsLock()) && grab(numLock()) && grab(capsLock() | numLock());
    }

private:
    Display* display_;
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_keycode_t keycode_;
    uint16_t modifiers_;
    uint16_t numLock_;
};
