// The program's desktop entry: where it is, and the value of one of its keys.
#include "tests/e2e/desktop_entry.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/text.h"

std::string desktop_entry_path()
{
    const char* installed = std::getenv("YARDLOOP_E2E_DESKTOP_ENTRY");
    if (installed && *installed)
        return installed;
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(std::string(YARDLOOP_ROOT) + "/packaging"))
        if (e.path().extension() == ".desktop")
            found.push_back(e.path().string());
    return found.size() == 1 ? found[0] : "";
}

std::string desktop_entry_value(const std::string& path, const std::string& key)
{
    // Keys belong to the group whose header came last.
    std::string group;
    for (const std::string& line : lines_of(read_file(path))) {
        if (!line.empty() && line[0] == '[')
            group = line;
        else if (group == "[Desktop Entry]" && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return "";
}
