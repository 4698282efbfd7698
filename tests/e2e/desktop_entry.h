// The program's desktop entry: where it is, and the value of one of its keys.
#pragma once

#include <string>

// YARDLOOP_E2E_DESKTOP_ENTRY (an installed package's entry) when set, else the one *.desktop file of
// the source tree's packaging folder; "" when there is not exactly one.
std::string desktop_entry_path();

// The value of key in the [Desktop Entry] group of the file at path, "" when it has none.
std::string desktop_entry_value(const std::string& path, const std::string& key);
