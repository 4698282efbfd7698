// The reader benchmark's mesh: a wavy sheet of about a million triangles, written as OBJ text; and
// samples of records of one shape, for counting the instructions of each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

// Vertices per side of the sheet: 2 * 708 * 708 = 1,002,528 triangles.
constexpr int kReaderMeshGrid = 709;

// Corners of the mesh of grid vertices per side, three per triangle: the length of each list a
// reader makes of it.
constexpr size_t reader_mesh_corners(int grid)
{
    return size_t(3) * 2 * size_t(grid - 1) * size_t(grid - 1);
}
constexpr size_t kReaderMeshCorners = reader_mesh_corners(kReaderMeshGrid);

// Writes the mesh of grid vertices per side to path; false when it cannot be written.
bool write_reader_mesh(const std::string& path, int grid = kReaderMeshGrid);

// The shapes of write_record_sample, in the order they are reported.
const char* const kRecordShapes[] = {"v-short", "v-wide", "vt", "vn-4", "f"};
constexpr size_t kSampleRecords = 100000;

// Writes kSampleRecords records of one shape to path, from a fixed seed: "v-short", positions of %.6f
// in -1..1; "v-wide", of %.6f in -30..30; "vt", texture coordinates of %.6f in 0..1; "vn-4", normals
// of %.4f in -1..1; "f", faces of indices of five and six digits, near each other as in a mesh, whose
// tables the file never fills (a load reads every face, the first chunk by the straight path and the
// rest gathered, then rejects the file). False for another shape or when the file cannot be written.
bool write_record_sample(const std::string& shape, const std::string& path);

// The mesh (of grid vertices per side) written into a folder of its own in the system's temporary folder,
// removed with it at the end; not ok() (and said on standard error) when either cannot be made.
class ScratchMesh {
public:
    explicit ScratchMesh(int grid = kReaderMeshGrid);

    bool ok() const { return bytes_ > 0; }
    const std::string& path() const { return path_; }
    size_t bytes() const { return bytes_; }

private:
    std::optional<TempDir> folder_;
    std::string path_;
    size_t bytes_ = 0;
};
