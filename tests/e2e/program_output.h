// What the program printed: its standard error without the GL driver's leaks, its start-up lines, and
// lines read from a pipe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Standard error without the sanitizer's leak report, which may only name allocations of the GL
// driver: a leak whose allocating frame lies in the program's own sources fails the test.
std::string without_driver_leaks(const std::string& err);

// The console lines of a normal start: GL strings, the success line, then the reader for each model.
void expect_startup_output(const std::string& out);

// Lines read from a descriptor until count of them have come, the writer closes it, or timeout_s passes.
std::vector<std::string> read_lines(int fd, size_t count, double timeout_s);

// The lines, each with its "\n"; and each on a line of its own, indented, for a failure message.
std::string joined_lines(const std::vector<std::string>& lines);
std::string joined(const std::vector<std::string>& v);
