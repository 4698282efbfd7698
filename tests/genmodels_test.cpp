// The model generator: run into a temporary folder, it writes the four shipped models byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// genmodels run to its end with folder as its argument.
Captured genmodels(const std::string& folder)
{
    std::vector<std::string> argv = emulator();
    argv.push_back(GENMODELS_BIN);
    argv.push_back(folder);
    return run_captured(argv, environment(), patience());
}

TEST(Genmodels, WritesTheShippedModelsAgain)
{
    TempDir dir("yardloop-genmodels");
    Captured run = genmodels(dir.path());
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

// A folder it cannot write into, made in dir; blocked names the file that cannot be written.
struct Unwritable {
    const char* what;
    std::string (*make)(const TempDir& dir);
    const char* blocked;
};

void PrintTo(const Unwritable& u, std::ostream* os)
{
    *os << u.what;
}

class GenmodelsFolder : public ::testing::TestWithParam<Unwritable> {};

// The generator fails with a message naming the file whenever a model cannot be written, also
// when the earlier ones could and when only the closing flush finds the device full.
TEST_P(GenmodelsFolder, ExitsNonZero)
{
    const Unwritable& u = GetParam();
    TempDir dir("yardloop-genmodels");
    const std::string folder = u.make(dir);
    Captured run = genmodels(folder);
    EXPECT_NE(run.status, 0) << u.what << ": genmodels " << folder << " reported success\nstderr:\n"
                             << run.err;
    EXPECT_NE(run.status, -1) << u.what << ": genmodels did not end";
    EXPECT_NE(run.err.find(folder + "/" + u.blocked), std::string::npos)
        << u.what << ": the message does not name " << u.blocked << ":\n"
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Genmodels, GenmodelsFolder,
    ::testing::Values(Unwritable{"MissingFolder",
                                 [](const TempDir& d) { return d.path() + "/no-such-folder"; },
                                 "unitcube.obj"},
                      Unwritable{"FolderIsAFile",
                                 [](const TempDir& d) { return d.write("models", "not a folder\n"); },
                                 "unitcube.obj"},
                      Unwritable{"LastModelIsAFolder",
                                 [](const TempDir& d) {
                                     mkdir((d.path() + "/torus.obj").c_str(), 0755);
                                     return d.path();
                                 },
                                 "torus.obj"},
                      Unwritable{"DeviceFull",
                                 [](const TempDir& d) {
                                     return symlink("/dev/full", (d.path() + "/cone.obj").c_str()) == 0
                                                ? d.path()
                                                : d.path() + "/no-link";
                                 },
                                 "cone.obj"}),
    [](const ::testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.what); });

} // namespace
