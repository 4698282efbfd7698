// Model reader benchmark: MB/s and peak memory of loadOBJ, the fscanf reference and tinyobjloader.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

#include "common/objloader.h"
#include "tests/obj_reference.h"

namespace {

const int kGrid = 709; // vertices per side: 2 * 708 * 708 = 1,002,528 triangles
const int kRuns = 7;

// A wavy square sheet: one position, texture coordinate and normal per vertex, two triangles per
// cell, every corner written as p/t/n with the same index.
bool write_mesh(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr)
        return false;
    fprintf(f, "# benchmark mesh: %d x %d vertices\n", kGrid, kGrid);
    const double pi = 3.14159265358979323846;
    for (int pass = 0; pass < 3; ++pass)
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                double u = double(i) / (kGrid - 1), v = double(j) / (kGrid - 1);
                double x = 2 * u - 1, z = 2 * v - 1;
                double y = 0.1 * std::sin(6 * pi * u) * std::cos(4 * pi * v);
                double dx = 0.1 * 6 * pi * std::cos(6 * pi * u) * std::cos(4 * pi * v) / 2;
                double dz = -0.1 * 4 * pi * std::sin(6 * pi * u) * std::sin(4 * pi * v) / 2;
                double len = std::sqrt(dx * dx + 1 + dz * dz);
                if (pass == 0)
                    fprintf(f, "v %.6f %.6f %.6f\n", x, y, z);
                if (pass == 1)
                    fprintf(f, "vt %.6f %.6f\n", u, v);
                if (pass == 2)
                    fprintf(f, "vn %.6f %.6f %.6f\n", -dx / len, 1 / len, -dz / len);
            }
    for (int j = 0; j + 1 < kGrid; ++j)
        for (int i = 0; i + 1 < kGrid; ++i) {
            int a = j * kGrid + i + 1, b = a + 1, c = a + kGrid, d = c + 1;
            fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, b, b, b);
            fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, b, b, c, c, c, d, d, d);
        }
    return fclose(f) == 0;
}

struct Lists {
    std::vector<glm::vec4> v;
    std::vector<glm::vec2> t;
    std::vector<glm::vec3> n;
};

bool load_tinyobj(const char* path)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    return tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path, nullptr, false) &&
           !shapes.empty();
}

// One load by the named reader; the readers' own progress lines go to /dev/null.
bool load(const std::string& reader, const char* path, Lists& out)
{
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    bool ok = reader == "loadOBJ"     ? loadOBJ(path, out.v, out.t, out.n)
              : reader == "reference" ? loadOBJReference(path, out.v, out.t, out.n)
                                      : load_tinyobj(path);
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return ok;
}

double median(std::vector<double> x)
{
    std::sort(x.begin(), x.end());
    return x[x.size() / 2];
}

// What one run reports: the time of one load and the process's peak resident memory after it.
struct Run {
    double seconds = -1;
    double peak_mib = -1;
    double user = 0, sys = 0; // processor time of the load, in seconds
};

// One load in a child process of its own, so that no reader runs on a heap that another one
// left behind; the child inherits only this small process.
Run run_in_child(const std::string& reader, const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Lists l;
        rusage before{}, usage{};
        getrusage(RUSAGE_SELF, &before);
        auto t0 = std::chrono::steady_clock::now();
        bool ok = load(reader, path.c_str(), l);
        Run r;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        getrusage(RUSAGE_SELF, &usage);
        auto secs = [](timeval a, timeval b) {
            return double(b.tv_sec - a.tv_sec) + 1e-6 * double(b.tv_usec - a.tv_usec);
        };
        r.user = secs(before.ru_utime, usage.ru_utime);
        r.sys = secs(before.ru_stime, usage.ru_stime);
        r.peak_mib = usage.ru_maxrss / 1024.0;
        if (!ok)
            r.seconds = -1;
        ssize_t w = write(fds[1], &r, sizeof r);
        _exit(w == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    Run r;
    if (pid < 0 || read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = Run{};
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return r;
}

// loadOBJ and the reference on the same file, compared bit for bit, in a child of its own; also
// the capacity that loadOBJ left in the caller's position list.
bool same_in_child(const std::string& path, size_t& corners, size_t& capacity)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Lists a, b;
        bool ok = load("loadOBJ", path.c_str(), a) && load("reference", path.c_str(), b);
        size_t n = ok && a.v.size() == b.v.size() && a.t.size() == b.t.size() && a.n.size() == b.n.size() &&
                           std::memcmp(a.v.data(), b.v.data(), a.v.size() * sizeof(glm::vec4)) == 0 &&
                           std::memcmp(a.t.data(), b.t.data(), a.t.size() * sizeof(glm::vec2)) == 0 &&
                           std::memcmp(a.n.data(), b.n.data(), a.n.size() * sizeof(glm::vec3)) == 0
                       ? a.v.size()
                       : 0;
        size_t sent[2] = {n, a.v.capacity()};
        ssize_t w = write(fds[1], sent, sizeof sent);
        _exit(w == ssize_t(sizeof sent) ? 0 : 1);
    }
    close(fds[1]);
    size_t got_back[2] = {0, 0};
    bool got = pid > 0 && read(fds[0], got_back, sizeof got_back) == ssize_t(sizeof got_back);
    corners = got_back[0];
    capacity = got_back[1];
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return got && corners > 0;
}

} // namespace

int main(int argc, char** argv)
{
    // reader_bench --write FILE: the mesh alone; reader_bench --load READER FILE: one load and
    // nothing else, for measuring one reader from outside (/usr/bin/time -v, perf).
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
        return write_mesh(argv[2]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0) {
        Lists l;
        return load(argv[2], argv[3], l) ? 0 : 1;
    }

    char folder[] = "/tmp/yardloop-reader-bench.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("reader_bench: mkdtemp");
        return 1;
    }
    std::string path = std::string(folder) + "/mesh.obj";
    if (!write_mesh(path)) {
        fprintf(stderr, "reader_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    FILE* f = fopen(path.c_str(), "r");
    fseek(f, 0, SEEK_END);
    double mb = double(ftell(f)) / 1e6;
    fclose(f);
    printf("mesh: %s, %.1f MB, %d triangles, %d vertices\n", path.c_str(), mb, 2 * (kGrid - 1) * (kGrid - 1),
           kGrid * kGrid);

    size_t corners = 0, capacity = 0;
    bool same = same_in_child(path, corners, capacity);
    printf("loadOBJ and the fscanf reference: %s (%zu corners)\n",
           same ? "identical to the bit" : "DIFFERENT", corners);
    printf("capacity of loadOBJ's lists: %zu corners, %.2fx their size\n", capacity,
           corners > 0 ? double(capacity) / double(corners) : 0.0);

    // Runs take turns, each in a fresh process, so that every reader meets the same page cache
    // and a heap of its own.
    const std::vector<std::string> readers = {"loadOBJ", "tinyobjloader", "reference"};
    std::vector<std::vector<double>> rates(readers.size()), peaks(readers.size());
    for (int run = 0; run < kRuns; ++run)
        for (size_t r = 0; r < readers.size(); ++r) {
            Run one = run_in_child(readers[r], path);
            if (one.seconds <= 0) {
                fprintf(stderr, "reader_bench: %s failed on %s\n", readers[r].c_str(), path.c_str());
                return 1;
            }
            rates[r].push_back(mb / one.seconds);
            printf("  run %d  %-14s %.3f s  (processor: user %.3f s, system %.3f s)\n", run + 1,
                   readers[r].c_str(), one.seconds, one.user, one.sys);
            peaks[r].push_back(one.peak_mib);
        }

    printf("%-15s %12s %12s %12s %14s\n", "reader", "median MB/s", "min MB/s", "max MB/s", "peak RSS MiB");
    for (size_t r = 0; r < readers.size(); ++r) {
        auto [lo, hi] = std::minmax_element(rates[r].begin(), rates[r].end());
        printf("%-15s %12.1f %12.1f %12.1f %14.1f\n", readers[r].c_str(), median(rates[r]), *lo, *hi,
               median(peaks[r]));
    }
    printf("loadOBJ / tinyobjloader: %.2fx   loadOBJ / fscanf reference: %.2fx   (medians of %d runs)\n",
           median(rates[0]) / median(rates[1]), median(rates[0]) / median(rates[2]), kRuns);

    std::remove(path.c_str());
    rmdir(folder);
    return same ? 0 : 1;
}
