// A display server of the test's own with the program's window on it, and the session to run in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tests/e2e/image.h"
#include "tests/e2e/program.h"
#include "tests/support/probe.h"
#include "tests/support/process.h"

// A display server of the test's own, with the program's window on it: found, looked at, typed
// into and resized with that system's tools.
class Screen {
public:
    virtual ~Screen() = default;
    // "" when the server runs, else what went wrong and its log.
    virtual std::string failure() const = 0;
    // The variables that point the program at this server, and at no other windowing system.
    virtual EnvChanges program_env() const = 0;
    // Polls for a visible window titled exactly "Yardloop 2022" while the program runs; "" if none.
    virtual std::string find_window(Program& program) = 0;
    // Whether the windowing system tells a window's title, size and program (title_and_size, identity),
    // and whether it tells the program's name (a page in a browser tells only its title and size).
    virtual bool tells_names() const { return true; }
    virtual bool tells_identity() const { return tells_names(); }
    // The window's title and size, "TITLE WxH".
    virtual std::string title_and_size(const std::string& window) = 0;
    // How the windowing system names the window's program, and what it should say.
    virtual std::string identity(const std::string& window) = 0;
    virtual std::string expected_identity() const = 0;
    virtual bool grab(const std::string& window, Image& img) = 0;
    virtual void keys(const std::string& window, const std::vector<std::string>& names) = 0;
    // Gives the server's keyboard an XKB layout (setxkbmap's name: fr, de) for the programs started
    // after; false where this session cannot. There keys() also takes a number: the key code of a
    // key's place on the keyboard, whatever its label.
    virtual bool set_layout(const std::string&) { return false; }
    // False when the window could not be resized; resizable() false when this session cannot.
    virtual bool resize(const std::string& window, int width, int height) = 0;
    virtual bool resizable() const { return true; }
    // Holds key down for its press and the given number of repeats, then releases it; false when
    // this session cannot give an exact number of repeats.
    virtual bool hold(const std::string&, const std::string&, int) { return false; }
    // How far the program's page is scrolled down, in its pixels; -1 where there is no page.
    virtual int page_scroll() { return -1; }
    // The status the program's page showed when it ended, "STATE TEXT"; "" where there is no page.
    virtual std::string final_status() const { return ""; }
    // A command to the page's driver (tests/e2e/web/driver.js) and its answer without "ok ", "" where
    // there is no page (a failed command fails the test).
    virtual std::string ask_page(const std::string&) { return ""; }
    // The server's log, for failure messages.
    virtual std::string log() const = 0;

    // Screenshots until every probe holds or settle() runs out; the last picture is kept as name.ppm,
    // and what it showed at each failed probe is returned.
    std::vector<std::string> wait_for(const std::string& window, const std::vector<Probe>& probes,
                                      const std::string& name, glm::ivec2 size = glm::ivec2(640, 480));

protected:
    // Runs a tool against this server; status receives its exit status.
    std::string tool(const std::vector<std::string>& argv, int* status = nullptr) const;

    std::vector<std::string> env_;

private:
    static void save(const Image& img, const std::string& name);
};

// How the browser's page is opened: the browser's window ("WIDTHxHEIGHT[@RATIO][ touch]", a desktop's
// 1200x600 when empty) and what goes wrong ("" for nothing); YARDLOOP_WEB_SCREEN and YARDLOOP_WEB_FAULT
// in tests/e2e/web/driver.js.
struct PageOptions {
    std::string screen, fault;
};

// The sessions (x_screen.cpp, sway_screen.cpp, weston_screen.cpp, browser_screen.cpp). The browser's
// program is the page that tests/e2e/web/driver.js opens, in YARDLOOP_WEB_BROWSER (chromium or firefox).
std::unique_ptr<Screen> new_x_screen(bool stale_wayland);
std::unique_ptr<Screen> new_sway_screen();
std::unique_ptr<Screen> new_weston_screen();
std::unique_ptr<Screen> new_browser_screen(const PageOptions& options = {});

// The session the end-to-end tests run in, from YARDLOOP_E2E_SESSION: "sway" for a private headless
// sway, "weston" for weston nested in a private Xvfb, "x11-stale-wayland" for a private Xvfb with
// WAYLAND_DISPLAY naming no compositor, "browser" for a page in headless chromium or firefox (with the
// driver as YARDLOOP_E2E_COMMAND), otherwise a private Xvfb.
std::unique_ptr<Screen> new_screen();
bool browser_session();
// The browser of a browser session: YARDLOOP_WEB_BROWSER, chromium when unset.
std::string web_browser();
