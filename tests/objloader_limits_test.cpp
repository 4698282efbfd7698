// The model reader in a process of its own: files far larger than their lists, address-space
// limits, and the prompt of a missing file read through a pipe while the reader waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tests/support/emulation.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

// Whether obj_load_child runs behind the cross build's emulator, which keeps rlimits from it.
bool under_qemu()
{
    return !emulator().empty();
}
const uint64_t kMiB = uint64_t(1) << 20;
// A run that takes longer than this is taken for hung: it is killed and its ending says so.
const double kPatience = 600.0;

// Starts obj_load_child with args and its streams as the options say, under an address-space limit in
// bytes (0: none). The limit is set with setrlimit; under qemu user mode, which keeps such limits from the
// program it runs, it is instead the size of the address space that qemu gives the program
// (QEMU_RESERVED_VA), which bounds the program's mappings the same way.
pid_t start(const std::vector<std::string>& args, SpawnOptions options, uint64_t limit)
{
    std::vector<std::string> argv = emulator();
    argv.push_back(YARDLOOP_OBJ_LOAD_CHILD);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string reserved = std::to_string(limit);
    const bool reserve = under_qemu() && limit > 0;
    options.address_space = under_qemu() ? 0 : limit;
    return spawn(argv, environment({{"QEMU_RESERVED_VA", reserve ? reserved.c_str() : nullptr}}), options);
}

// One finished run of obj_load_child: how it ended, what it printed and its closing report.
struct Outcome {
    std::string ending, out, report;
    int result = -1, untouched = -1;
    size_t sizes[3] = {0, 0, 0}, capacities[3] = {0, 0, 0};
};

Outcome run(const TempDir& dir, const std::vector<std::string>& args, uint64_t limit = 0)
{
    SpawnOptions options;
    options.out_path = dir.path() + "/stdout.txt";
    options.err_path = dir.path() + "/stderr.txt";
    const pid_t pid = start(args, options, limit);
    Outcome r;
    r.ending = pid > 0 ? ending(wait_status(pid, kPatience)) : "not started";
    r.out = read_file(options.out_path);
    r.report = read_file(options.err_path);
    std::sscanf(r.report.c_str(), "result %d sizes %zu %zu %zu capacities %zu %zu %zu untouched %d",
                &r.result, &r.sizes[0], &r.sizes[1], &r.sizes[2], &r.capacities[0], &r.capacities[1],
                &r.capacities[2], &r.untouched);
    return r;
}

// The bytes that obj_load_child has mapped before it loads anything, when it starts under the limit,
// or 0.
uint64_t mapped_at_start(const TempDir& dir, uint64_t limit)
{
    Outcome r = run(dir, {"--baseline"}, limit);
    unsigned long long bytes = 0;
    if (r.ending != "exit 0" || std::sscanf(r.report.c_str(), "address space %llu", &bytes) != 1)
        return 0;
    return bytes;
}

// The smallest limit under which obj_load_child starts, the base for limits that must leave it a given
// room. Natively that is what it has mapped, as setrlimit counts exactly that. Under qemu the
// reserved space must also hold the gaps that qemu leaves around the program's image and stack,
// so the smallest reservation that works is found by bisection, to the MiB.
uint64_t baseline(const TempDir& dir)
{
    uint64_t bytes = mapped_at_start(dir, 0);
    if (bytes == 0) {
        ADD_FAILURE() << "obj_load_child --baseline did not report its address space";
        return 0;
    }
    if (!under_qemu())
        return bytes;
    uint64_t works = (bytes / kMiB + 256) * kMiB, fails = bytes / kMiB * kMiB;
    if (mapped_at_start(dir, works) == 0) {
        ADD_FAILURE() << "obj_load_child does not start under qemu with " << works / kMiB << " MiB";
        return works;
    }
    while (works - fails > kMiB) {
        uint64_t middle = (fails + works) / 2 / kMiB * kMiB;
        (mapped_at_start(dir, middle) != 0 ? works : fails) = middle;
    }
    return works;
}

std::string loaded(const std::string& path, size_t total)
{
    return "Loading OBJ file " + path + "...\nModel loaded\nVertices read: " + std::to_string(total) + "\n";
}

// One vertex of each kind and 4097 faces that name them: 12291 corners.
std::string faces_4097()
{
    std::string text = "v 0 0 0\nvt 0 0\nvn 0 0 1\n";
    for (int i = 0; i < 4097; ++i)
        text += "f 1/1/1 1/1/1 1/1/1\n";
    return text;
}

// What follows the faces, and the limit the load runs under.
struct Tail {
    const char* name;
    void (*append)(const std::string& path);
    uint64_t room; // bytes of address space beyond obj_load_child's own (0: the absolute limit below)
    uint64_t limit;
};

void PrintTo(const Tail& t, std::ostream* os)
{
    *os << t.name;
}

// A hole up to 1 GiB: one long word of NUL bytes, read to its end and skipped.
void append_hole(const std::string& path)
{
    std::filesystem::resize_file(path, uint64_t(1) << 30);
}

// 256 MiB of comment lines of 128 bytes.
void append_comments(const std::string& path)
{
    std::string line = "# " + std::string(125, 'x') + "\n", chunk;
    while (chunk.size() < kMiB)
        chunk += line;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (uint64_t written = 0; written < 256 * kMiB; written += chunk.size())
        out.write(chunk.data(), std::streamsize(chunk.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Whatever follows the faces, the lists end with at most a quarter more room than they fill
// (and a few kilobytes), and the load needs little more address space than its lists and tables.
class ReaderTail : public ::testing::TestWithParam<Tail> {};

TEST_P(ReaderTail, DoesNotSizeTheLists)
{
    const Tail& t = GetParam();
    TempDir dir;
    std::string path = dir.write("big.obj", faces_4097());
    t.append(path);
    uint64_t limit = t.room > 0 ? baseline(dir) + t.room : t.limit;
    Outcome r = run(dir, {path}, limit);
    std::filesystem::remove(path);

    ASSERT_EQ(r.ending, "exit 0") << r.out << r.report;
    EXPECT_EQ(r.out, loaded(path, 12291));
    EXPECT_EQ(r.result, 1) << r.report;
    const size_t entry_bytes[3] = {sizeof(glm::vec4), sizeof(glm::vec2), sizeof(glm::vec3)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.sizes[k], 12291u) << "list " << k << ": " << r.report;
        EXPECT_LE(r.capacities[k] * entry_bytes[k], r.sizes[k] * entry_bytes[k] * 5 / 4 + 4096)
            << "list " << k << " under a limit of " << limit / kMiB << " MiB: " << r.report;
    }
}

INSTANTIATE_TEST_SUITE_P(ReaderLimits, ReaderTail,
                         ::testing::Values(Tail{"SparseHoleOf1GiB", append_hole, 16 * kMiB, 0},
                                           Tail{"CommentsOf256MiB", append_comments, 0, 1024 * kMiB}),
                         [](const ::testing::TestParamInfo<Tail>& info) {
                             return std::string(info.param.name);
                         });

// A model of 200,000 vertices and faces under limits from far too small to enough: whether memory
// runs out while the tables grow or when the lists are made for the faces counted, the
// load fails with a message and the caller's lists as they were, and the program goes on.
const int kCount = 200000;

// kCount entries of each kind and kCount faces, each naming its own entries.
std::string model_of_200000()
{
    std::string text;
    for (const char* record : {"v 0.25 -0.5 0.75\n", "vt 0.5 0.25\n", "vn 0 0.6 0.8\n"})
        for (int i = 0; i < kCount; ++i)
            text += record;
    for (int i = 1; i <= kCount; ++i) {
        std::string c = std::to_string(i) + "/" + std::to_string(i) + "/" + std::to_string(i);
        text += "f " + c + " " + c + " " + c + "\n";
    }
    return text;
}

TEST(ReaderLimits, OutOfMemoryIsAFailedLoad)
{
    TempDir dir;
    std::string path = dir.write("model.obj", model_of_200000());
    uint64_t base = baseline(dir);

    const uint64_t rooms_mib[] = {1, 2, 4, 8, 12, 16, 20, 24, 32, 48, 96};
    std::vector<uint64_t> failed, loaded_with;
    for (uint64_t room : rooms_mib) {
        SCOPED_TRACE("room of " + std::to_string(room) + " MiB beyond obj_load_child's own address space");
        Outcome r = run(dir, {"--prefilled", path}, base + room * kMiB);
        ASSERT_EQ(r.ending, "exit 0") << r.out << r.report;
        if (r.result == 1) {
            loaded_with.push_back(room);
            EXPECT_EQ(r.out, loaded(path, 1 + 3 * kCount));
            EXPECT_EQ(r.sizes[0], size_t(1 + 3 * kCount)) << r.report;
            EXPECT_LE(r.capacities[0], r.sizes[0] * 5 / 4 + 256) << r.report;
        } else {
            failed.push_back(room);
            EXPECT_EQ(r.result, 0) << r.report;
            EXPECT_EQ(r.out, "Loading OBJ file " + path + "...\nNot enough memory to read the file\n");
            EXPECT_EQ(r.untouched, 1) << r.report;
        }
    }
    std::printf("rooms in MiB that ran out:%s; that loaded:%s\n", spaced(failed).c_str(),
                spaced(loaded_with).c_str());

    // The limits must reach from failure to success for the sweep to show anything.
    ASSERT_FALSE(failed.empty());
    ASSERT_FALSE(loaded_with.empty());
    EXPECT_EQ(failed.front(), rooms_mib[0]);
    EXPECT_EQ(loaded_with.back(), rooms_mib[std::size(rooms_mib) - 1]);
    EXPECT_LT(failed.back(), loaded_with.front()) << "a load failed under more room than one that succeeded";
}

// A load to repeat in one process: its file, what it returns, and the address space it runs in.
struct Repeated {
    const char* name;
    std::string (*text)(); // nullptr: the file does not exist
    enum { kLoads, kFails, kEither } result;
    uint64_t room; // bytes beyond obj_load_child's own address space (0: no limit)
};

void PrintTo(const Repeated& r, std::ostream* os)
{
    *os << r.name;
}

// 5000 faces: more than one chunk of them expanded as they come.
std::string faces_5000()
{
    std::string text = "v 0 0 0\nvt 0 0\nvn 0 0 1\n";
    for (int i = 0; i < 5000; ++i)
        text += "f 1/1/1 1/1/1 1/1/1\n";
    return text;
}
// The same faces before their vertices: their indices are gathered in several blocks of pages.
std::string faces_5000_first()
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "f 1/1/1 1/1/1 1/1/1\n";
    return text + "v 0 0 0\nvt 0 0\nvn 0 0 1\n";
}
std::string rejected_at_its_last_face()
{
    return faces_5000() + "f 1/1 1/1/1 1/1/1\n";
}
std::string index_beyond_its_table()
{
    return faces_5000() + "f 2/1/1 1/1/1 1/1/1\n";
}

// Many loads in one process, each into lists of its own that it then lets go, end with as many bytes
// mapped and descriptors open as two loads did: a load that fails (a missing file, a rejected face,
// an index out of range, memory running out) gives back its pages and closes its file as a good one
// does. The sanitizers cannot tell, as pages still mapped and files still open are reachable at exit.
class ReaderRepeats : public ::testing::TestWithParam<Repeated> {};

TEST_P(ReaderRepeats, GiveBackTheirPagesAndFiles)
{
    const Repeated& c = GetParam();
    const int kMore = 50, kLoads = 2 + kMore;
    TempDir dir;
    const std::string path = c.text ? dir.write("model.obj", c.text()) : dir.path() + "/no-such-model.obj";
    // A missing file waits for a character each time: there is one for every load.
    const std::string keys = dir.write("keys.txt", std::string(kLoads, 'x'));
    const int keys_fd = open(keys.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keys_fd, 0) << keys;

    SpawnOptions options;
    options.in_fd = keys_fd;
    options.out_path = dir.path() + "/stdout.txt";
    options.err_path = dir.path() + "/stderr.txt";
    const uint64_t limit = c.room > 0 ? baseline(dir) + c.room : 0;
    const pid_t pid = start({"--repeat", std::to_string(kMore), path}, options, limit);
    close(keys_fd);
    ASSERT_GT(pid, 0);
    const std::string how = ending(wait_status(pid, kPatience));
    const std::string out = read_file(options.out_path), report = read_file(options.err_path);
    ASSERT_EQ(how, "exit 0") << report;

    int good = -1, failed = -1, fds_before = -1, fds_after = -1;
    unsigned long long mapped_before = 0, mapped_after = 0;
    ASSERT_EQ(std::sscanf(report.c_str(), "results %d %d mapped %llu %llu descriptors %d %d", &good, &failed,
                          &mapped_before, &mapped_after, &fds_before, &fds_after),
              6)
        << report;
    if (c.result == Repeated::kEither) {
        EXPECT_TRUE(good == kLoads || failed == kLoads) << "every load must end the same way: " << report;
    } else {
        EXPECT_EQ(c.result == Repeated::kLoads ? good : failed, kLoads)
            << "every load must end the same way: " << report;
    }
    if (c.result == Repeated::kFails && c.room > 0) {
        EXPECT_NE(out.find("Not enough memory to read the file\n"), std::string::npos)
            << "the loads did not run out of memory:\n"
            << out.substr(0, 400);
    }
    EXPECT_EQ(mapped_after, mapped_before)
        << kMore << " more loads left " << (long long)(mapped_after - mapped_before)
        << " bytes more mapped than after two";
    EXPECT_EQ(fds_after, fds_before) << kMore << " more loads left " << fds_after - fds_before
                                     << " more descriptors open than after two";
}

INSTANTIATE_TEST_SUITE_P(
    ReaderLimits, ReaderRepeats,
    ::testing::Values(Repeated{"ModelOf5000Faces", faces_5000, Repeated::kLoads, 0},
                      Repeated{"FacesBeforeTheirVertices", faces_5000_first, Repeated::kLoads, 0},
                      Repeated{"MissingFile", nullptr, Repeated::kFails, 0},
                      Repeated{"RejectedAtItsLastFace", rejected_at_its_last_face, Repeated::kFails, 0},
                      Repeated{"IndexBeyondItsTable", index_beyond_its_table, Repeated::kFails, 0},
                      // Far too little room: memory runs out while the tables grow.
                      Repeated{"OutOfMemoryEarly", model_of_200000, Repeated::kFails, 1 * kMiB},
                      // Natively it runs out when the lists are made for the faces counted; under
                      // qemu, whose reserved space is used otherwise, the loads may succeed.
                      Repeated{"OutOfMemoryLate", model_of_200000, Repeated::kEither, 16 * kMiB}),
    [](const ::testing::TestParamInfo<Repeated>& info) { return std::string(info.param.name); });

// Standard output on a pipe is fully buffered: the prompt of a missing file must reach it while
// the reader still waits for its character, not when the program ends.
TEST(ReaderLimits, MissingFilePromptReachesAPipeBeforeTheWait)
{
    signal(SIGPIPE, SIG_IGN); // a child that ended early must fail the test, not end it
    TempDir dir;
    std::string missing = dir.path() + "/no-such-model.obj";
    const std::string prompt =
        "Loading OBJ file " + missing +
        "...\nImpossible to open the file ! Are you in the right path ? See Tutorial 1 for details\n";

    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    SpawnOptions options;
    options.in_fd = in[0];
    options.out_fd = out[1];
    options.err_path = dir.path() + "/stderr.txt";
    pid_t pid = start({missing}, options, 0);
    ASSERT_GT(pid, 0);
    close(in[0]);
    close(out[1]);

    // Read until the whole prompt has come, the pipe closes, or half a minute has passed.
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.size() < prompt.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char chunk[512];
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        seen.append(chunk, size_t(n));
    }
    int status = 0;
    bool waiting = waitpid(pid, &status, WNOHANG) == 0;
    EXPECT_EQ(seen, prompt) << "what the pipe held while the reader waited for its character";
    EXPECT_TRUE(waiting) << "obj_load_child did not wait for input: " << ending(status);

    // One character lets it go on; it fails the load and prints nothing more.
    EXPECT_EQ(write(in[1], "x", 1), 1);
    close(in[1]);
    if (waiting)
        status = wait_status(pid, kPatience);
    char rest[512];
    ssize_t n;
    while ((n = read(out[0], rest, sizeof rest)) > 0)
        seen.append(rest, size_t(n));
    close(out[0]);
    EXPECT_EQ(ending(status), "exit 0");
    EXPECT_EQ(seen, prompt);
    const std::string report = read_file(options.err_path);
    EXPECT_EQ(report.rfind("result 0 sizes 0 0 0", 0), 0u) << report;
}

} // namespace
