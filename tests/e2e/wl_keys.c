// wl_keys: presses and releases named keys (xkb key names: a, space, Escape) in the focused window
// of a Wayland compositor, through its virtual-keyboard protocol.
//   wl_keys [--delay MS] KEY...   the keys, then the keyboard goes away (a client that had no keyboard
//                                 from the seat before may get them too late to see them)
//   wl_keys [--delay MS] --serve  a keyboard that stays: each line of standard input is a list of
//                                 keys, answered by "sent" on standard output once they are typed
// The keys are real key codes of the standard keymap (evdev rules, pc105, us), which this keyboard
// also hands to the compositor, so a client that reads key codes sees the keys that were named.
// A keyboard that stays is there before the window opens, as a real one would be: the seat has a
// keyboard when the client starts, and the window's focus brings it the keyboard's keymap.
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version)
{
    (void)data;
    (void)version;
    if (!seat && strcmp(interface, wl_seat_interface.name) == 0)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (!manager && strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void sleep_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The key code (xkb's, 8 above evdev's) whose first level in the first layout gives sym, or 0.
static xkb_keycode_t keycode_of(struct xkb_keymap* keymap, xkb_keysym_t sym)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
         ++code) {
        const xkb_keysym_t* syms = NULL;
        int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < n; ++i)
            if (syms[i] == sym)
                return code;
    }
    return 0;
}

static int fail(const char* what)
{
    fprintf(stderr, "wl_keys: %s\n", what);
    return 1;
}

static struct xkb_keymap* keymap;
static struct wl_display* display;
static struct zwp_virtual_keyboard_v1* keyboard;
static long delay = 30;

// Presses and releases each of the n named keys, with the delay after each; false, with a message,
// when a name gives no key or the connection broke.
static int type_keys(char** names, int n)
{
    for (int i = 0; i < n; ++i) {
        xkb_keysym_t sym = xkb_keysym_from_name(names[i], XKB_KEYSYM_NO_FLAGS);
        xkb_keycode_t code = sym == XKB_KEY_NoSymbol ? 0 : keycode_of(keymap, sym);
        if (code == 0) {
            fprintf(stderr, "wl_keys: no key gives \"%s\" in the keymap\n", names[i]);
            return 0;
        }
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_roundtrip(display);
        sleep_ms(delay / 2);
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "wl_keys: the connection to the compositor broke\n");
            return 0;
        }
        sleep_ms(delay);
    }
    return 1;
}

int main(int argc, char** argv)
{
    int first = 1, serve = 0;
    if (argc > first + 1 && strcmp(argv[first], "--delay") == 0) {
        delay = atol(argv[first + 1]);
        first += 2;
    }
    if (argc > first && strcmp(argv[first], "--serve") == 0) {
        serve = 1;
        ++first;
    }
    if (!serve && first >= argc)
        return fail("usage: wl_keys [--delay MS] KEY... | wl_keys [--delay MS] --serve");

    // The standard keymap.
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap)
        return fail("cannot compile the keymap evdev/pc105/us");

    // The compositor's seat and its virtual-keyboard manager.
    display = wl_display_connect(NULL);
    if (!display)
        return fail("cannot connect to the Wayland display (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)");
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!seat)
        return fail("the compositor offers no seat");
    if (!manager)
        return fail("the compositor offers no zwp_virtual_keyboard_manager_v1");

    // A keyboard of our own, with the keymap handed over in a memory file.
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = strlen(text) + 1;
    int fd = memfd_create("wl_keys-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size)
        return fail("cannot write the keymap to a memory file");
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    if (wl_display_roundtrip(display) < 0)
        return fail("the compositor refused the virtual keyboard");

    int ok = 1;
    if (!serve) {
        ok = type_keys(argv + first, argc - first);
    } else {
        printf("ready\n");
        fflush(stdout);
        char line[4096];
        while (ok && fgets(line, sizeof line, stdin)) {
            char* words[256];
            int n = 0;
            for (char* w = strtok(line, " \t\n"); w && n < 256; w = strtok(NULL, " \t\n"))
                words[n++] = w;
            ok = type_keys(words, n);
            printf(ok ? "sent\n" : "failed\n");
            fflush(stdout);
        }
    }

    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    close(fd);
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return ok ? 0 : 1;
}
