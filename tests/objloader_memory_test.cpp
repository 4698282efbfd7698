// Model reader in a wasm memory that starts at 16 MiB and may grow to 64 MiB (objloader_memory_test's link).
#include <gtest/gtest.h>

#include <emscripten/heap.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/objloader.h"
#include "tests/support/obj_capture.h"
#include "tests/support/text.h"

namespace {

static_assert(sizeof(size_t) == 4, "the web build is wasm32, whose size_t is 32 bits");

const size_t kMiB = size_t(1) << 20;
const size_t kInitialMemory = 16 * kMiB, kMaximumMemory = 64 * kMiB;

// Writes a model of `count` entries of each kind and `count` faces, each naming its own entries,
// line by line, so that the text itself takes none of the memory the load is given.
std::string write_model(const TempDir& dir, int count)
{
    const std::string path = dir.path() + "/model-" + std::to_string(count) + ".obj";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot write " + path);
    for (const char* record : {"v 0.25 -0.5 0.75\n", "vt 0.5 0.25\n", "vn 0 0.6 0.8\n"})
        for (int i = 0; i < count; ++i)
            fputs(record, f);
    for (int i = 1; i <= count; ++i)
        fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", i, i, i, i, i, i, i, i, i);
    if (fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string loaded(const std::string& path, size_t corners)
{
    return "Loading OBJ file " + path + "...\nModel loaded\nVertices read: " + std::to_string(corners) + "\n";
}

// Models from small to far beyond the cap, each loaded into lists that hold one entry already: one
// whose lists alone are larger than the memory at start loads, so memory grew; where memory runs out
// (while the tables grow or when the lists are made for the faces counted) the load fails with
// the reader's message and the lists as they were, and the next load still runs.
TEST(ReaderMemory, GrowsForALargeModelAndFailsAtTheCap)
{
    ASSERT_EQ(emscripten_get_heap_size(), kInitialMemory) << "the memory at start is not the link's";
    TempDir dir;
    std::vector<int> failed, loaded_with;
    for (int count : {200000, 300000, 400000, 800000, 200000}) {
        SCOPED_TRACE(std::to_string(count) + " entries and faces");
        const std::string path = write_model(dir, count);
        ObjResult r;
        r.positions = {{1.5f, -2.5f, 3.5f, 4.5f}};
        r.uvs = {{0.125f, -0.25f}};
        r.normals = {{7, 8, -9}};
        run_reader(loadOBJ, path, r);
        const size_t corners = 3 * size_t(count);
        if (r.ok) {
            loaded_with.push_back(count);
            EXPECT_EQ(r.out, loaded(path, 1 + corners));
            ASSERT_EQ(r.positions.size(), 1 + corners);
            ASSERT_EQ(r.uvs.size(), 1 + corners);
            ASSERT_EQ(r.normals.size(), 1 + corners);
            EXPECT_EQ(r.positions.back(), glm::vec4(0.25f, -0.5f, 0.75f, 1));
            EXPECT_EQ(r.uvs.back(), glm::vec2(0.5f, -0.25f));
            EXPECT_EQ(r.normals.back(), glm::vec3(0, 0.6f, 0.8f));
        } else {
            failed.push_back(count);
            EXPECT_EQ(r.out, "Loading OBJ file " + path + "...\nNot enough memory to read the file\n");
            EXPECT_EQ(r.positions, std::vector<glm::vec4>({{1.5f, -2.5f, 3.5f, 4.5f}}));
            EXPECT_EQ(r.uvs, std::vector<glm::vec2>({{0.125f, -0.25f}}));
            EXPECT_EQ(r.normals, std::vector<glm::vec3>({{7, 8, -9}}));
        }
        std::remove(path.c_str());
        EXPECT_LE(emscripten_get_heap_size(), kMaximumMemory);
    }
    std::printf("entries that ran out:%s; that loaded:%s; memory now %zu MiB\n", spaced(failed).c_str(),
                spaced(loaded_with).c_str(), emscripten_get_heap_size() / kMiB);

    // The first model's lists (36 bytes a corner) are more than the memory at start, the fourth's
    // more than the cap; the last, the first again, loads after the failures.
    ASSERT_GT(3 * 200000 * (sizeof(glm::vec4) + sizeof(glm::vec2) + sizeof(glm::vec3)), kInitialMemory);
    ASSERT_GE(loaded_with.size(), 2u);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(loaded_with.front(), 200000);
    EXPECT_EQ(loaded_with.back(), 200000) << "a load after the failed ones did not run";
    EXPECT_EQ(failed.back(), 800000);
    EXPECT_LT(loaded_with[loaded_with.size() - 2], failed.front())
        << "a smaller model failed where a larger one loaded";
}

} // namespace
