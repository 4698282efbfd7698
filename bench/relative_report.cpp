// A console reporter that keeps each benchmark's median and closes with their ratios to a reference.
#include "bench/relative_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/process.h"

namespace {

// Prints the usual console report while collecting one row per benchmark family, then closes with
// each row's time divided by the reference's. The library calls ReportRuns as results arrive,
// which fills the rows and notes errors, and Finalize once at the end, which reads them. The
// function at the end of the file merges the flags, runs the benchmarks through this reporter and
// turns its failure flag into the exit status.
class RelativeReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    explicit RelativeReporter(std::string reference)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), reference_(std::move(reference))
    {
    }

    bool failed() const { return failed_; }

    // The median of repetitions when there are some, else the one run.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Sticky: one run with an error makes the exit status 1, though that run adds no row.
            failed_ = failed_ || run.error_occurred;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Of the aggregates only the median is kept; a mean or deviation would otherwise
            // overwrite it.
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median))
                continue;
            Row& row = rows_[run.family_index];
            // A median already stored is not replaced by a single run; without a median, the last
            // run reported stays.
            if (row.median && !median)
                continue;
            // The bare function name, without arguments or repetition suffixes, so that it can
            // equal reference_.
            row.name = run.run_name.function_name;
            row.median = median;
            row.repetitions = run.repetitions;
            // The time is in the run's own unit, so it is brought to seconds to make rows
            // comparable: 2.5 in ms is 2.5 / 1e3 = 0.0025.
            row.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto bytes = run.counters.find("bytes_per_second");
            row.bytes_per_second = bytes == run.counters.end() ? 0.0 : double(bytes->second);
        }
    }

    // One line per benchmark in the order they were registered.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        auto ref = std::find_if(rows_.begin(), rows_.end(),
                                [this](const auto& entry) { return entry.second.name == reference_; });
        // Also the case when a filter left the reference out or its runs all failed.
        if (ref == rows_.end()) {
            out << "\nno ratios: " << reference_ << " was not among the benchmarks run\n";
            return;
        }
        const Row& base = ref->second;
        char line[256];
        if (base.median)
            snprintf(line, sizeof line, "\nrelative to %s (medians of %ld repetitions, real time):\n",
                     reference_.c_str(), base.repetitions);
        else
            snprintf(line, sizeof line, "\nrelative to %s (one run each, real time):\n", reference_.c_str());
        out << line;
        for (const auto& [order, row] : rows_) {
            char rate[32] = "";
            if (row.bytes_per_second > 0)
                snprintf(rate, sizeof rate, "%8.1f MiB/s", row.bytes_per_second / (1024.0 * 1024.0));
            // A row of 0.006 s against a base of 0.002 s prints 6.000 ms and 3.00x; the
            // reference's own row prints 1.00x.
            snprintf(line, sizeof line, "  %-24s %10.3f ms %s   %6.2fx the time of %s\n", row.name.c_str(),
                     1e3 * row.seconds, rate, row.seconds / base.seconds, reference_.c_str());
            out << line;
        }
    }

private:
    struct Row {
        std::string name;
        bool median = false;
        long repetitions = 0;
        double seconds = 0, bytes_per_second = 0;
    };
    std::string reference_;
    std::map<int64_t, Row> rows_; // by registration order
    bool failed_ = false;
};

} // namespace

int run_relative_to(const std::string& reference, const std::vector<std::string>& defaults, int argc,
                    char** argv)
{
    // The defaults go between the program's name and its own arguments.
    std::vector<std::string> words{argv[0]};
    words.insert(words.end(), defaults.begin(), defaults.end());
    // Needs argc of at least 1, as argv[0] is already in.
    words.insert(words.end(), argv + 1, argv + argc);
    std::vector<char*> args = c_strings(words);
    int count = int(words.size());
    // Takes out the flags it knows and lowers count, so what remains after the program's name is
    // unrecognized.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    RelativeReporter reporter(reference);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
