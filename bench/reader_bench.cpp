// Model reader benchmark: loadOBJ against tinyobjloader doing the same job and against the floor.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/reader_mesh.h"
#include "bench/readers.h"
#include "bench/relative_report.h"
#include "tests/support/floats.h"

namespace {

// loadOBJ and tinyobjloader with its expansion on the same file, compared bit for bit, and the
// room that loadOBJ left in the lists it filled.
bool check_same_corners(const std::string& path)
{
    CornerLists ours, theirs;
    if (!read_with_loadobj(path.c_str(), ours) || !read_with_tinyobjloader(path.c_str(), theirs)) {
        fprintf(stderr, "reader_bench: loadOBJ or tinyobjloader failed on %s\n", path.c_str());
        return false;
    }
    size_t differing = floats_differing(floats(ours.positions), floats(theirs.positions)) +
                       floats_differing(floats(ours.uvs), floats(theirs.uvs)) +
                       floats_differing(floats(ours.normals), floats(theirs.normals));
    if (differing == 0)
        printf("loadOBJ and tinyobjloader with expansion: identical to the bit (%zu corners)\n",
               ours.positions.size());
    else
        printf("loadOBJ and tinyobjloader with expansion: %zu floats DIFFER (%zu and %zu corners)\n",
               differing, ours.positions.size(), theirs.positions.size());
    printf("capacity of loadOBJ's lists: %zu corners, %.2fx their size\n", ours.positions.capacity(),
           double(ours.positions.capacity()) / double(ours.positions.size()));
    return differing == 0;
}

// Loads into empty lists, the file's bytes counted per load.
void time_reader(benchmark::State& state, const Reader& reader, const ScratchMesh& mesh)
{
    for (auto _ : state) {
        CornerLists lists;
        if (!reader.read(mesh.path().c_str(), lists)) {
            state.SkipWithError("the read failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(mesh.bytes()));
}

int usage()
{
    fprintf(stderr,
            "usage: reader_bench [benchmark flags]   compare the readers on a generated mesh\n"
            "       reader_bench --peak READER [GRID]  one load of the mesh by READER and nothing\n"
            "                                        else, for measuring its peak memory or its\n"
            "                                        instructions from outside; GRID (2 to 709) makes\n"
            "                                        a smaller mesh of the same shape\n"
            "       reader_bench --write PATH          the mesh written to PATH\n"
            "       reader_bench --load READER PATH    one load by READER of the mesh that --write\n"
            "                                        wrote to PATH, for timing fresh processes\n"
            "       reader_bench --readers             the names of the readers built in, one line\n"
            "       reader_bench --records SHAPE PATH  100,000 records of SHAPE written to PATH, for\n"
            "                                        counting instructions\n"
            "       reader_bench --records-shapes      the shapes: v-short, v-wide, vt, vn-4, f\n"
            "  READER: loadOBJ, tinyobjloader, floor, fast_obj or rapidobj when built in, or none\n"
            "          (the mesh written, nothing read)\n");
    return 2;
}

// One load by reader, kept a call of its own so that an instruction counter can count it alone
// (scripts/bench has callgrind collect only inside measured_load).
[[gnu::noinline]] bool measured_load(const Reader& reader, const std::string& path, CornerLists& lists)
{
    return reader.read(path.c_str(), lists);
}

// --peak READER [GRID]: the mesh and one load by the named reader (none for none) and nothing else,
// so that the process's peak memory, or its instructions, are that reader's.
int load_once(const std::string& name, const char* grid_text)
{
    int grid = grid_text != nullptr ? std::atoi(grid_text) : kReaderMeshGrid;
    if (grid < 2 || grid > kReaderMeshGrid)
        return usage();
    std::vector<Reader> readers = all_readers(reader_mesh_corners(grid));
    auto reader =
        std::find_if(readers.begin(), readers.end(), [&](const Reader& r) { return r.name == name; });
    if (reader == readers.end() && name != "none")
        return usage();
    ScratchMesh mesh(grid);
    if (!mesh.ok())
        return 1;
    printf("mesh: %zu bytes\n", mesh.bytes());
    CornerLists lists;
    if (reader != readers.end() && !measured_load(*reader, mesh.path(), lists)) {
        fprintf(stderr, "reader_bench: %s failed on %s\n", name.c_str(), mesh.path().c_str());
        return 1;
    }
    return 0;
}

// --write PATH: the benchmark's mesh at PATH, for --load.
int write_mesh(const char* path)
{
    if (write_reader_mesh(path))
        return 0;
    fprintf(stderr, "reader_bench: cannot write %s\n", path);
    return 1;
}

// --load READER PATH: one load of the mesh at PATH, written by --write, by the named reader.
int load_file(const std::string& name, const char* path)
{
    std::vector<Reader> readers = all_readers(kReaderMeshCorners);
    auto reader =
        std::find_if(readers.begin(), readers.end(), [&](const Reader& r) { return r.name == name; });
    if (reader == readers.end())
        return usage();
    CornerLists lists;
    if (!measured_load(*reader, path, lists) || lists.positions.size() != kReaderMeshCorners) {
        fprintf(stderr, "reader_bench: %s failed on %s\n", name.c_str(), path);
        return 1;
    }
    return 0;
}

// --readers: the readers built in, on one line, loadOBJ first.
int list_readers()
{
    std::string line;
    for (const Reader& r : all_readers(kReaderMeshCorners))
        line += (line.empty() ? "" : " ") + r.name;
    printf("%s\n", line.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--readers") == 0)
        return list_readers();
    if (argc >= 2 && std::strcmp(argv[1], "--peak") == 0)
        return argc == 3 || argc == 4 ? load_once(argv[2], argc == 4 ? argv[3] : nullptr) : usage();
    if (argc >= 2 && std::strcmp(argv[1], "--write") == 0)
        return argc == 3 ? write_mesh(argv[2]) : usage();
    if (argc >= 2 && std::strcmp(argv[1], "--load") == 0)
        return argc == 4 ? load_file(argv[2], argv[3]) : usage();
    if (argc >= 2 && std::strcmp(argv[1], "--records") == 0)
        return argc == 4 && write_record_sample(argv[2], argv[3]) ? 0 : usage();
    if (argc == 2 && std::strcmp(argv[1], "--records-shapes") == 0) {
        for (const char* shape : kRecordShapes)
            printf("%s\n", shape);
        return 0;
    }

    std::vector<Reader> readers = all_readers(kReaderMeshCorners);
    ScratchMesh mesh;
    if (!mesh.ok())
        return 1;
    printf("mesh: %s, %.1f MB, %zu triangles\n", mesh.path().c_str(), double(mesh.bytes()) / 1e6,
           kReaderMeshCorners / 3);
    bool same = check_same_corners(mesh.path());

    // One benchmark per reader.
    for (const Reader& r : readers)
        benchmark::RegisterBenchmark(r.name.c_str(),
                                     [&r, &mesh](benchmark::State& state) { time_reader(state, r, mesh); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    int status = run_relative_to("loadOBJ",
                                 {"--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true",
                                  "--benchmark_enable_random_interleaving=true"},
                                 argc, argv);
    return same ? status : 1;
}
