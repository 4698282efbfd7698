// The model generator: run into a temporary folder, it writes the four shipped models byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/emulation.h"
#include "tests/support/models.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

// The first line where two texts differ, with both versions, or "" when they are equal.
std::string first_difference(const std::string& got, const std::string& want)
{
    const std::vector<std::string> a = lines_of(got), b = lines_of(want);
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string x = i < a.size() ? a[i] : "(end of file)",
                          y = i < b.size() ? b[i] : "(end of file)";
        if (x != y)
            return "line " + std::to_string(i + 1) + ": \"" + x + "\", shipped \"" + y + "\"";
    }
    return got == want ? "" : "same lines, different bytes (line ends?)";
}

TEST(Genmodels, WritesTheShippedModelsAgain)
{
    TempDir dir("yardloop-genmodels");
    std::vector<std::string> argv = emulator();
    argv.push_back(GENMODELS_BIN);
    argv.push_back(dir.path());
    Captured run = run_captured(argv, environment(), patience());
    ASSERT_EQ(run.status, 0) << "genmodels " << dir.path() << "\nstdout:\n"
                             << run.out << "stderr:\n"
                             << run.err;

    for (const char* model : model_files) {
        SCOPED_TRACE(model);
        const std::string shipped = read_file(model_path(model));
        ASSERT_FALSE(shipped.empty());
        EXPECT_EQ(first_difference(read_file(dir.path() + "/" + model), shipped), "");
    }
}

} // namespace
