// Google Benchmark's run of the registered benchmarks, closed by each one's time beside a reference.
#pragma once

#include <string>
#include <vector>

// Runs the benchmarks registered so far with Google Benchmark. Its flags are the defaults first and
// then the command line's, so that the command line wins. After the usual console report, prints
// each benchmark's median real time (and bytes per second when it counts bytes) and that time
// relative to the reference benchmark's. Returns the exit status: 1 on an unknown argument or a
// failed benchmark.
int run_relative_to(const std::string& reference, const std::vector<std::string>& defaults, int argc,
                    char** argv);
