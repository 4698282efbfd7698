// GPU buffers of the four meshes and the eleven solid-colour buffers, built once at start-up.
#include "geometry.h"

#include <cstddef>
#include <vector>

#include "common/objloader.h"
#include "state.h"

void build_geometry()
{
    glGenVertexArrays(NUM_OBJECTS, VAOs);

    // The meshes, in object-index order, so the reader's messages come cube first.
    load_model(cubeFile, CUBE);
    load_model(cylinderFile, CYLINDER);
    load_model(coneFile, CONE);
    load_model(torusFile, TORUS);

    // Each colour buffer holds one colour per vertex of the object it is drawn with.
    glGenBuffers(NUM_COLOR_BUFFERS, ColorBuffers);
    build_solid_color_buffer(numVertices[CUBE], ties_color, TIES);
    build_solid_color_buffer(numVertices[CUBE], rail_color, RAILS);
    build_solid_color_buffer(numVertices[CUBE], body_color, BODY);
    build_solid_color_buffer(numVertices[CUBE], eng_color, CAB);
    build_solid_color_buffer(numVertices[CYLINDER], stack_color, STACK);
    build_solid_color_buffer(numVertices[CONE], stack_color, FUNNEL);
    build_solid_color_buffer(numVertices[TORUS], wheel_color, RIMS);
    build_solid_color_buffer(numVertices[CUBE], wheel_color, SPOKES);
    build_solid_color_buffer(numVertices[CUBE], bottom_color, BOTTOM_BLOCK);
    build_solid_color_buffer(numVertices[CUBE], middle_color, MIDDLE_BLOCK);
    build_solid_color_buffer(numVertices[CUBE], top_color, TOP_BLOCK);
}

// Bytes of count vertices of the given number of floats each, as a buffer size for glBufferData.
static GLsizeiptr buffer_bytes(int floats, unsigned int count)
{
    return static_cast<GLsizeiptr>(static_cast<size_t>(floats) * sizeof(float) * count);
}

void load_model(const char* path, unsigned int index)
{
    std::vector<glm::vec4> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;

    // A missing or rejected file leaves the lists empty: the object gets 0-byte buffers.
    loadOBJ(path, positions, uvs, normals);
    numVertices[index] = static_cast<int>(positions.size());
    unsigned int n = static_cast<unsigned int>(numVertices[index]);

    // One buffer each for positions, normals and texture coordinates.
    glGenBuffers(NUM_MESH_BUFFERS, ObjBuffers[index]);
    glBindVertexArray(VAOs[index]);
    glBindBuffer(GL_ARRAY_BUFFER, ObjBuffers[index][POSITIONS]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(posCoords, n), positions.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, ObjBuffers[index][NORMALS]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(normCoords, n), normals.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, ObjBuffers[index][TEXCOORDS]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(texCoords, n), uvs.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void build_solid_color_buffer(unsigned int count, glm::vec4 colour, unsigned int index)
{
    // One copy of the colour per vertex of the object it is drawn with.
    const std::vector<glm::vec4> colours(count, colour);

    glBindBuffer(GL_ARRAY_BUFFER, ColorBuffers[index]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(colCoords, count), colours.data(), GL_STATIC_DRAW);
}
