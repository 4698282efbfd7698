// A display server of the test's own with the program's window on it, and the session to run in.
#include "tests/e2e/screen.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

// The do loop takes at least one screenshot even when settle() is already used up. Each round
// clears failed, so the result describes the last picture alone, and an empty result means that
// every probe held in it.
std::vector<std::string> Screen::wait_for(const std::string& window, const std::vector<Probe>& probes,
                                          const std::string& name, glm::ivec2 size)
{
    std::vector<std::string> failed;
    const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
    do {
        Image img;
        failed.clear();
        if (!grab(window, img)) {
            failed.push_back("no screenshot of window " + window);
        } else if (img.width != size.x || img.height != size.y) {
            // A wrong size counts as a failure to retry, since a window may still have its old
            // size just after a resize. The probes are skipped, as their pixels are meant for the
            // expected size.
            failed.push_back("screenshot is " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                             ", expected " + std::to_string(size.x) + "x" + std::to_string(size.y));
            save(img, name);
        } else {
            for (const Probe& p : probes) {
                if (p.pixel.x < 0 || p.pixel.y < 0 || p.pixel.x >= img.width || p.pixel.y >= img.height) {
                    failed.push_back(p.what + ": pixel outside the picture");
                    continue;
                }
                const Rgb c = img.at(p.pixel.x, p.pixel.y);
                // A probe fails when both sides agree: a wanted colour that is not near (false ==
                // false), or a forbidden one that is (true == true).
                if (near(c, p.colour) == p.is_not)
                    failed.push_back(p.what + " at (" + std::to_string(p.pixel.x) + ", " +
                                     std::to_string(p.pixel.y) + "): got " + show(c) +
                                     (p.is_not ? ", which it should not be" : ""));
            }
            save(img, name);
        }
    } while (!failed.empty() && Clock::now() < deadline);
    if (!failed.empty())
        failed.push_back("the last screenshot is " + working_folder() + "/" + name + ".ppm");
    return failed;
}

std::string Screen::tool(const std::vector<std::string>& argv, int* status) const
{
    int s = 0;
    std::string out = run_tool(argv, env_, &s);
    if (status)
        *status = s;
    return out;
}

void Screen::save(const Image& img, const std::string& name)
{
    // The name is relative, so the picture lands in the test's current folder and replaces the
    // previous one of that name.
    std::ofstream f(name + ".ppm", std::ios::binary);
    f << "P6\n" << img.width << " " << img.height << "\n255\n";
    f.write(reinterpret_cast<const char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
}

static std::string session()
{
    // An unset variable becomes "", because a std::string must not be built from a null pointer.
    return getenv("YARDLOOP_E2E_SESSION") ? getenv("YARDLOOP_E2E_SESSION") : "";
}

bool browser_session()
{
    return session() == "browser";
}

std::string web_browser()
{
    const char* browser = getenv("YARDLOOP_WEB_BROWSER");
    // A variable that is set but empty also gives chromium.
    return browser && *browser ? browser : "chromium";
}

std::unique_ptr<Screen> new_screen()
{
    // The local variable hides the function of the same name, hence the "::".
    const std::string session = ::session();
    if (session == "browser")
        return new_browser_screen();
    if (session == "sway")
        return new_sway_screen();
    if (session == "weston")
        return new_weston_screen();
    // Any other value, or none, ends here with a plain X session.
    return new_x_screen(session == "x11-stale-wayland");
}
