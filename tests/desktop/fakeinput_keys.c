// Presses keys through KWin's fake-input protocol, the one way to type into a headless
// KWin: holds each evdev key code given in order, then lets them go in reverse.
// Usage: fakeinput_keys [-t] [-g MS] CODE...   (56 Left Alt, 42 Left Shift, 67 F9)
// -t: prints when the last key was pressed, in seconds of CLOCK_MONOTONIC (the clock of
// Python's time.monotonic), for timing what follows it.
// -g MS: MS milliseconds between one key and the next, and before the first release, as a
// hand types them; else all at once.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fake_input;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(int argc, char** argv) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fakeinput_keys: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "fakeinput_keys: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "Zelto tests", "key presses for tests");
    int first = 1, timed = 0, gapMs = 0;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (strcmp(argv[first], "-t") == 0)
            timed = 1;
        else if (strcmp(argv[first], "-g") == 0 && first + 1 < argc)
            gapMs = atoi(argv[++first]);
    }
    // The authentication answered first: the keys then leave on their own, at the times told.
    wl_display_roundtrip(display);
    struct timespec pressed = {0, 0};
    for (int i = first; i < argc; ++i) {
        org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i]),
                                             WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_flush(display);
        clock_gettime(CLOCK_MONOTONIC, &pressed);
        usleep((useconds_t)gapMs * 1000);
    }
    for (int i = argc - 1; i >= first; --i) {
        org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i]),
                                             WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_flush(display);
        if (i > first) usleep((useconds_t)gapMs * 1000);
    }
    if (timed) {
        printf("%lld.%09ld\n", (long long)pressed.tv_sec, pressed.tv_nsec);
        fflush(stdout);
    }
    // A round trip: KWin has handled every request once it answers.
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "fakeinput_keys: the compositor closed the connection\n");
        return 1;
    }
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
