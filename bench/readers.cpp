// loadOBJ, tinyobjloader with the expansion its user writes, and the floor under both.
#include "bench/readers.h"

#include <cstdio>
#include <memory>
#include <utility>

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include "bench/peers.h"
#include "common/objloader.h"
#include "tests/support/obj_capture.h"

bool read_with_loadobj(const char* path, CornerLists& out)
{
    // The progress lines go into the capture; the lists are handed over as loadOBJ left them.
    ObjResult result;
    run_reader(loadOBJ, path, result);
    out.positions = std::move(result.positions);
    out.uvs = std::move(result.uvs);
    out.normals = std::move(result.normals);
    return result.ok;
}

bool read_with_tinyobjloader(const char* path, CornerLists& out)
{
    // The parse: tables of positions, texture coordinates and normals, and each face's indices.
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path, nullptr, false))
        return false;

    // The expansion: one entry per corner in file order, texture v turned as loadOBJ turns it.
    size_t corners = 0;
    for (const tinyobj::shape_t& shape : shapes)
        corners += shape.mesh.indices.size();
    out.positions.reserve(corners);
    out.uvs.reserve(corners);
    out.normals.reserve(corners);
    const tinyobj::real_t* v = attrib.vertices.data();
    const tinyobj::real_t* t = attrib.texcoords.data();
    const tinyobj::real_t* n = attrib.normals.data();
    for (const tinyobj::shape_t& shape : shapes)
        for (const tinyobj::index_t& i : shape.mesh.indices) {
            if (i.vertex_index < 0 || i.texcoord_index < 0 || i.normal_index < 0)
                return false;
            size_t p = size_t(i.vertex_index), u = size_t(i.texcoord_index), q = size_t(i.normal_index);
            out.positions.emplace_back(v[3 * p], v[3 * p + 1], v[3 * p + 2], 1.0f);
            out.uvs.emplace_back(t[2 * u], -t[2 * u + 1]);
            out.normals.emplace_back(n[3 * q], n[3 * q + 1], n[3 * q + 2]);
        }
    return corners > 0;
}

bool read_floor(const char* path, size_t corners, CornerLists& out)
{
    // Every byte through stdio, into a buffer the compiler must assume is looked at.
    FILE* f = fopen(path, "rb");
    if (f == nullptr)
        return false;
    const size_t kChunk = 256 * 1024;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (size_t got = fread(buffer.get(), 1, kChunk, f)) {
        benchmark::DoNotOptimize(buffer.get());
        benchmark::DoNotOptimize(got);
        benchmark::ClobberMemory();
    }
    bool read_all = ferror(f) == 0;
    fclose(f);

    // The lists at their final length, every entry written.
    out.positions.assign(corners, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    out.uvs.assign(corners, glm::vec2(0.0f));
    out.normals.assign(corners, glm::vec3(0.0f));
    benchmark::DoNotOptimize(out.positions.data());
    benchmark::DoNotOptimize(out.uvs.data());
    benchmark::DoNotOptimize(out.normals.data());
    benchmark::ClobberMemory();
    return read_all;
}

std::vector<Reader> all_readers(size_t corners)
{
    std::vector<Reader> readers = {
        {"loadOBJ", read_with_loadobj},
        {"tinyobjloader", read_with_tinyobjloader},
        {"floor", [corners](const char* path, CornerLists& out) { return read_floor(path, corners, out); }},
    };
    for (Reader& peer : peer_readers())
        readers.push_back(std::move(peer));
    return readers;
}
