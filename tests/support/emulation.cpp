// Tests that start a built program: the emulator a cross build runs it under, and how long to wait.
#include "tests/support/emulation.h"

#include <cstdlib>

#include "tests/support/text.h"

std::vector<std::string> emulator()
{
    return words_of(YARDLOOP_EMULATOR);
}

bool emulated()
{
    const char* slow = std::getenv("YARDLOOP_EMULATED");
    return !emulator().empty() || (slow && *slow);
}

double patience()
{
    return emulated() ? 600.0 : 60.0;
}
