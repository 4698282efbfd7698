// The reader benchmark's mesh: positions, texture coordinates and normals of a wavy sheet; samples of
// records of one shape.
#include "bench/reader_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

bool write_reader_mesh(const std::string& path, int grid)
{
    FILE* f = fopen(path.c_str(), "wb"); // the same bytes on every system
    if (f == nullptr)
        return false;
    const int n = grid;
    fprintf(f, "# benchmark mesh: %d x %d vertices\n", n, n);

    // One position, texture coordinate and normal per vertex, each kind in a block of its own.
    const double pi = 3.14159265358979323846;
    for (int pass = 0; pass < 3; ++pass)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double u = double(i) / (n - 1), v = double(j) / (n - 1);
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

    // Two triangles per cell, every corner written as p/t/n with the same index.
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            int a = j * n + i + 1, b = a + 1, c = a + n, d = c + 1;
            fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, b, b, b);
            fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, b, b, c, c, c, d, d, d);
        }
    return fclose(f) == 0;
}

bool write_record_sample(const std::string& shape, const std::string& path)
{
    // A number of `places` places from -range to range (0 to range when not signed), by integers.
    std::mt19937 rng(7);
    auto number = [&](int range, int places, bool sign) {
        const long scale = places == 6 ? 1000000 : 10000, span = long(range) * scale;
        const long n = long(rng() % unsigned(long(sign ? 2 : 1) * span + 1)) - (sign ? span : 0);
        char text[32];
        snprintf(text, sizeof text, "%s%ld.%0*ld", n < 0 ? "-" : "", std::labs(n) / scale, places,
                 std::labs(n) % scale);
        return std::string(text);
    };
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool known = true;
    for (size_t i = 0; i < kSampleRecords && known; ++i) {
        if (shape == "v-short" || shape == "v-wide") {
            const int range = shape == "v-short" ? 1 : 30;
            fprintf(f, "v %s", number(range, 6, true).c_str());
            fprintf(f, " %s", number(range, 6, true).c_str());
            fprintf(f, " %s\n", number(range, 6, true).c_str());
        } else if (shape == "vt") {
            fprintf(f, "vt %s", number(1, 6, false).c_str());
            fprintf(f, " %s\n", number(1, 6, false).c_str());
        } else if (shape == "vn-4") {
            fprintf(f, "vn %s", number(1, 4, true).c_str());
            fprintf(f, " %s", number(1, 4, true).c_str());
            fprintf(f, " %s\n", number(1, 4, true).c_str());
        } else if (shape == "f") {
            const unsigned base = 100000 + rng() % 400000;
            fprintf(f, "f");
            for (int k = 0; k < 3; ++k) {
                const unsigned p = base + rng() % 1500, t = base + rng() % 1500, n = base / 2 + rng() % 700;
                fprintf(f, " %u/%u/%u", p, t, n);
            }
            fprintf(f, "\n");
        } else {
            known = false;
        }
    }
    return fclose(f) == 0 && known;
}

ScratchMesh::ScratchMesh(int grid)
{
    // The folder, said on standard error when it cannot be made.
    try {
        folder_.emplace("yardloop-reader-bench");
    } catch (const std::exception& e) {
        fprintf(stderr, "reader bench: %s\n", e.what());
        return;
    }

    // The mesh and its size, which the benchmark counts per load.
    path_ = folder_->path() + "/mesh.obj";
    std::error_code ec;
    const auto size = write_reader_mesh(path_, grid) ? std::filesystem::file_size(path_, ec) : 0;
    if (ec || size == 0) {
        fprintf(stderr, "reader bench: cannot write %s\n", path_.c_str());
        return;
    }
    bytes_ = size_t(size);
}
