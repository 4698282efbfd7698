// GPU buffers of the four meshes and the eleven solid-colour buffers, built once at start-up.
#include "geometry.h"

#include <cstddef>
#include <vector>

#include "common/objloader.h"
#include "state.h"

void build_geometry()
{
    glGenVertexArrays(4, VAOs);

    // The meshes, in object-index order, so the reader's messages come cube first.
    load_model(cubeFile, 0);
    load_model(cylinderFile, 1);
    load_model(coneFile, 2);
    load_model(torusFile, 3);

    // Each colour buffer holds one colour per vertex of the object it is drawn with.
    glGenBuffers(11, ColorBuffers);
    build_solid_color_buffer(numVertices[0], ties_color, 0);
    build_solid_color_buffer(numVertices[0], rail_color, 1);
    build_solid_color_buffer(numVertices[0], body_color, 2);
    build_solid_color_buffer(numVertices[0], eng_color, 3);
    build_solid_color_buffer(numVertices[1], stack_color, 4);
    build_solid_color_buffer(numVertices[2], stack_color, 5);
    build_solid_color_buffer(numVertices[3], wheel_color, 6);
    build_solid_color_buffer(numVertices[0], wheel_color, 7);
    build_solid_color_buffer(numVertices[0], bottom_color, 8);
    build_solid_color_buffer(numVertices[0], middle_color, 9);
    build_solid_color_buffer(numVertices[0], top_color, 10);
}

// Bytes of count vertices of the given number of floats each, in the width of a memory size.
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

    // Slot 0 positions, slot 1 normals, slot 2 texture coordinates.
    glGenBuffers(3, ObjBuffers[index]);
    glBindVertexArray(VAOs[index]);
    glBindBuffer(GL_ARRAY_BUFFER, ObjBuffers[index][0]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(posCoords, n), positions.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, ObjBuffers[index][1]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(normCoords, n), normals.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, ObjBuffers[index][2]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(texCoords, n), uvs.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void build_solid_color_buffer(unsigned int count, glm::vec4 colour, unsigned int index)
{
    std::vector<glm::vec4> colours;
    for (unsigned int i = 0; i < count; ++i)
        colours.push_back(colour);

    glBindBuffer(GL_ARRAY_BUFFER, ColorBuffers[index]);
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes(colCoords, count), colours.data(), GL_STATIC_DRAW);
}
