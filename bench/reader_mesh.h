// The reader benchmark's mesh: a wavy sheet of about a million triangles, written as OBJ text.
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
