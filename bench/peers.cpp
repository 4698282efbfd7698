// The peer readers that the benchmark races when their headers are at hand, each with its expansion.
#include "bench/peers.h"

#ifdef YARDLOOP_PEER_FAST_OBJ
#define FAST_OBJ_IMPLEMENTATION
#include <fast_obj.h>
#endif
#ifdef YARDLOOP_PEER_RAPIDOBJ
#include <rapidobj.hpp>
#endif

namespace {

// One corner of position p, texture coordinate t and normal n from flat float tables, texture v
// turned as loadOBJ turns it.
void add_corner(CornerLists& out, const float* v, const float* t, const float* n, size_t p, size_t u,
                size_t q)
{
    out.positions.emplace_back(v[3 * p], v[3 * p + 1], v[3 * p + 2], 1.0f);
    out.uvs.emplace_back(t[2 * u], -t[2 * u + 1]);
    out.normals.emplace_back(n[3 * q], n[3 * q + 1], n[3 * q + 2]);
}

// The lists reserved for corners, as a user who knows the count does.
void reserve(CornerLists& out, size_t corners)
{
    out.positions.reserve(corners);
    out.uvs.reserve(corners);
    out.normals.reserve(corners);
}

} // namespace

#ifdef YARDLOOP_PEER_FAST_OBJ
static bool read_with_fast_obj(const char* path, CornerLists& out)
{
    // The parse: tables with a zero entry first, so its indices count from 1, and each face's
    // corners.
    fastObjMesh* mesh = fast_obj_read(path);
    if (mesh == nullptr)
        return false;
    bool ok = mesh->index_count > 0;
    for (unsigned int f = 0; ok && f < mesh->face_count; ++f)
        ok = mesh->face_vertices[f] == 3;

    // The expansion, every corner in file order.
    if (ok) {
        reserve(out, mesh->index_count);
        for (unsigned int i = 0; i < mesh->index_count; ++i) {
            const fastObjIndex& c = mesh->indices[i];
            add_corner(out, mesh->positions, mesh->texcoords, mesh->normals, c.p, c.t, c.n);
        }
    }
    fast_obj_destroy(mesh);
    return ok;
}
#endif

#ifdef YARDLOOP_PEER_RAPIDOBJ
static bool read_with_rapidobj(const char* path, CornerLists& out)
{
    // The parse, on as many threads as it takes by default.
    rapidobj::Result result = rapidobj::ParseFile(path);
    if (result.error)
        return false;

    // The expansion, every corner in file order.
    size_t corners = 0;
    for (const rapidobj::Shape& shape : result.shapes)
        corners += shape.mesh.indices.size();
    reserve(out, corners);
    const float* v = result.attributes.positions.data();
    const float* t = result.attributes.texcoords.data();
    const float* n = result.attributes.normals.data();
    for (const rapidobj::Shape& shape : result.shapes)
        for (const rapidobj::Index& c : shape.mesh.indices) {
            if (c.position_index < 0 || c.texcoord_index < 0 || c.normal_index < 0)
                return false;
            add_corner(out, v, t, n, size_t(c.position_index), size_t(c.texcoord_index),
                       size_t(c.normal_index));
        }
    return corners > 0;
}
#endif

std::vector<Reader> peer_readers()
{
    std::vector<Reader> peers;
#ifdef YARDLOOP_PEER_FAST_OBJ
    peers.push_back({"fast_obj", read_with_fast_obj});
#endif
#ifdef YARDLOOP_PEER_RAPIDOBJ
    peers.push_back({"rapidobj", read_with_rapidobj});
#endif
    return peers;
}
