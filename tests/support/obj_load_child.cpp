// One model load in a process of its own, for the tests that limit its memory or watch its output.
//
//   obj_load_child [--prefilled] FILE   loadOBJ on FILE; its messages on standard output, then one line
//                                   on standard error: "result R sizes A B C capacities D E F untouched U"
//   obj_load_child --baseline           "address space N": the bytes this process has mapped, before any load
//   obj_load_child --repeat N FILE      loadOBJ on FILE 2 + N times, each into lists of its own; then
//                                   "results T F mapped A B descriptors C D": the loads that returned
//                                   true and false, and the bytes mapped and descriptors open after the
//                                   first two loads (A, C) and after all of them (B, D)
//
// With --prefilled the three lists hold one entry each before the call; "untouched 1" says that
// afterwards each still holds exactly that entry, in the same storage with the same capacity.
#include <dirent.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/objloader.h"

namespace {

// The sum of this process's mappings, as listed in /proc/self/maps (under qemu user mode: the
// emulated program's own mappings).
uint64_t mapped_bytes()
{
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return 0;
    uint64_t total = 0, from, to;
    char line[512];
    while (fgets(line, sizeof line, maps) != nullptr)
        if (sscanf(line, "%" SCNx64 "-%" SCNx64, &from, &to) == 2 &&
            std::strstr(line, "[vsyscall]") == nullptr)
            total += to - from;
    fclose(maps);
    return total;
}

// How many descriptors this process has open, as listed in /proc/self/fd (the listing's own
// descriptor included, the same in every count).
int open_descriptors()
{
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    int n = 0;
    while (dirent* e = readdir(fds))
        if (e->d_name[0] != '.')
            ++n;
    closedir(fds);
    return n;
}

// Loads path 2 + n times and reports what the process holds after the first two (which leave the
// C library's buffers and the allocator's heap at their working size) and after the last.
int repeat(int n, const char* path)
{
    int results[2] = {0, 0};
    uint64_t mapped[2] = {0, 0};
    int descriptors[2] = {0, 0};
    mapped_bytes(); // the listings' own buffers allocated once before anything is counted
    open_descriptors();
    for (int i = 0; i < 2 + n; ++i) {
        std::vector<glm::vec4> vertices;
        std::vector<glm::vec2> uvs;
        std::vector<glm::vec3> normals;
        ++results[loadOBJ(path, vertices, uvs, normals) ? 0 : 1];
        if (i == 1 || i == 1 + n) {
            mapped[i == 1 ? 0 : 1] = mapped_bytes();
            descriptors[i == 1 ? 0 : 1] = open_descriptors();
        }
    }
    fflush(stdout);
    fprintf(stderr, "results %d %d mapped %" PRIu64 " %" PRIu64 " descriptors %d %d\n", results[0],
            results[1], mapped[0], mapped[1], descriptors[0], descriptors[1]);
    return 0;
}

// What a list looked like: its storage, length, capacity and bytes.
template <typename T> struct Snapshot {
    const T* data;
    size_t size, capacity;
    std::vector<unsigned char> bytes;

    explicit Snapshot(const std::vector<T>& v)
        : data(v.data()), size(v.size()), capacity(v.capacity()),
          bytes(reinterpret_cast<const unsigned char*>(v.data()),
                reinterpret_cast<const unsigned char*>(v.data() + v.size()))
    {
    }
    bool same(const std::vector<T>& v) const
    {
        return v.data() == data && v.size() == size && v.capacity() == capacity &&
               (bytes.empty() || std::memcmp(v.data(), bytes.data(), bytes.size()) == 0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--baseline") == 0) {
        fprintf(stderr, "address space %" PRIu64 "\n", mapped_bytes());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--repeat") == 0)
        return repeat(std::atoi(argv[2]), argv[3]);
    bool prefilled = argc == 3 && std::strcmp(argv[1], "--prefilled") == 0;
    if (argc != 2 && !prefilled) {
        fprintf(stderr, "usage: obj_load_child [--prefilled] FILE | obj_load_child --baseline | "
                        "obj_load_child --repeat N FILE\n");
        return 2;
    }

    std::vector<glm::vec4> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
    if (prefilled) {
        vertices.push_back({1.5f, -2.5f, 3.5f, 4.5f});
        uvs.push_back({0.125f, -0.25f});
        normals.push_back({7.0f, 8.0f, -9.0f});
    }
    Snapshot<glm::vec4> v0(vertices);
    Snapshot<glm::vec2> t0(uvs);
    Snapshot<glm::vec3> n0(normals);

    bool ok = loadOBJ(argv[argc - 1], vertices, uvs, normals);
    fflush(stdout);

    bool untouched = v0.same(vertices) && t0.same(uvs) && n0.same(normals);
    fprintf(stderr, "result %d sizes %zu %zu %zu capacities %zu %zu %zu untouched %d\n", int(ok),
            vertices.size(), uvs.size(), normals.size(), vertices.capacity(), uvs.capacity(),
            normals.capacity(), int(untouched));
    return 0;
}
