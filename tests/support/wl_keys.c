// wl_keys: presses and releases named keys (xkb key names: a, space, Escape) in the focused window
// of a Wayland compositor, through its virtual-keyboard protocol: wl_keys [--delay MS] KEY...
// The keys are real key codes of the standard keymap (evdev rules, pc105, us), which this keyboard
// also hands to the compositor, so a client that reads key codes sees the keys that were named.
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
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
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

int main(int argc, char** argv)
{
    long delay = 30;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--delay") == 0) {
        delay = atol(argv[2]);
        first = 3;
    }
    if (first >= argc)
        return fail("usage: wl_keys [--delay MS] KEY...");

    // The standard keymap, and every key name looked up in it before anything is sent.
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    struct xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap)
        return fail("cannot compile the keymap evdev/pc105/us");
    xkb_keycode_t* codes = calloc((size_t)argc, sizeof *codes);
    for (int i = first; i < argc; ++i) {
        xkb_keysym_t sym = xkb_keysym_from_name(argv[i], XKB_KEYSYM_NO_FLAGS);
        codes[i] = sym == XKB_KEY_NoSymbol ? 0 : keycode_of(keymap, sym);
        if (codes[i] == 0) {
            fprintf(stderr, "wl_keys: no key gives \"%s\" in the keymap\n", argv[i]);
            return 1;
        }
    }

    // The compositor's seat and its virtual-keyboard manager.
    struct wl_display* display = wl_display_connect(NULL);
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
    struct zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    if (wl_display_roundtrip(display) < 0)
        return fail("the compositor refused the virtual keyboard");

    // Each key pressed, then released, with the delay after each.
    for (int i = first; i < argc; ++i) {
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), codes[i] - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_roundtrip(display);
        sleep_ms(delay / 2);
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), codes[i] - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (wl_display_roundtrip(display) < 0)
            return fail("the connection to the compositor broke");
        sleep_ms(delay);
    }

    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    close(fd);
    free(text);
    free(codes);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}
