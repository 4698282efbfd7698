// Tests that start a built program: the emulator a cross build runs it under, and how long to wait.
#pragma once

#include <string>
#include <vector>

// The emulator's command words that go before a built program (none in a native build).
std::vector<std::string> emulator();

// Whether the program under test runs emulated: a cross build, or YARDLOOP_EMULATED set and not
// empty in the environment (an installed program started through qemu by its launcher).
bool emulated();

// How long a run may take before it counts as hung: emulation is many times slower.
double patience();
