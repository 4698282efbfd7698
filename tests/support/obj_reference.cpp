// Reference model reader: every record read with fscanf, as plainly as possible, to check loadOBJ against.
#include "tests/support/obj_reference.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const char* const kParserMessage =
    "File can't be read by our simple parser :-( Try exporting with other options\n";

// An index as stored in the corner lists: values outside 1..INT_MAX become 0, which no table
// accepts, so the range check after reading rejects them.
uint32_t to_index(long value)
{
    return value >= 1 && value <= INT_MAX ? uint32_t(value) : 0;
}

// After the third corner of a face: true when the same line goes on with another number.
bool has_fourth_corner(FILE* file)
{
    int c;
    do
        c = getc(file);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f');
    if (c != EOF)
        ungetc(c, file);
    return std::isdigit(c) || c == '+' || c == '-';
}

// True when every index lies within 1..size of its table.
bool in_range(const std::vector<uint32_t>& indices, size_t size)
{
    for (uint32_t i : indices)
        if (i < 1 || i > size)
            return false;
    return true;
}

} // namespace

bool loadOBJReference(const char* path, std::vector<glm::vec4>& out_vertices, std::vector<glm::vec2>& out_uvs,
                      std::vector<glm::vec3>& out_normals)
{
    printf("Loading OBJ file %s...\n", path);

    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
    std::vector<uint32_t> position_indices, uv_indices, normal_indices;

    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        printf("Impossible to open the file ! Are you in the right path ? See Tutorial 1 for details\n");
        getchar();
        return false;
    }

    char word[128];
    char skip[1000];
    for (;;) {
        // The keyword; a word too long for the buffer is dropped whole, with the rest of its line.
        if (fscanf(file, "%127s", word) == EOF)
            break;
        int next = getc(file);
        if (next != EOF && !std::isspace(next)) {
            while ((next = getc(file)) != EOF && !std::isspace(next)) {
            }
            if (next != EOF)
                ungetc(next, file);
            char* rest = fgets(skip, sizeof skip, file);
            (void)rest;
            continue;
        }
        if (next != EOF)
            ungetc(next, file);

        // Vertex data: components that do not convert stay 0.
        if (strcmp(word, "v") == 0) {
            glm::vec3 v(0.0f);
            fscanf(file, "%f %f %f\n", &v[0], &v[1], &v[2]);
            positions.push_back(v);
        } else if (strcmp(word, "vt") == 0) {
            glm::vec2 uv(0.0f);
            fscanf(file, "%f %f\n", &uv[0], &uv[1]);
            uv[1] = -uv[1];
            uvs.push_back(uv);
        } else if (strcmp(word, "vn") == 0) {
            glm::vec3 n(0.0f);
            fscanf(file, "%f %f %f\n", &n[0], &n[1], &n[2]);
            normals.push_back(n);
        } else if (strcmp(word, "f") == 0) {
            // A triangle of p/t/n corners; indices are read as long so that no number overflows.
            long c[9];
            int read = fscanf(file, "%ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld", &c[0], &c[1], &c[2], &c[3], &c[4],
                              &c[5], &c[6], &c[7], &c[8]);
            if (read != 9 || has_fourth_corner(file)) {
                printf("%s", kParserMessage);
                fclose(file);
                return false;
            }
            for (int k = 0; k < 3; ++k) {
                position_indices.push_back(to_index(c[3 * k]));
                uv_indices.push_back(to_index(c[3 * k + 1]));
                normal_indices.push_back(to_index(c[3 * k + 2]));
            }
        } else {
            char* rest = fgets(skip, sizeof skip, file);
            (void)rest;
        }
    }

    // Every index must name an entry of its table before anything is handed out.
    if (!in_range(position_indices, positions.size()) || !in_range(uv_indices, uvs.size()) ||
        !in_range(normal_indices, normals.size())) {
        printf("%s", kParserMessage);
        fclose(file);
        return false;
    }

    // Expansion: one entry per corner, in file order.
    for (size_t i = 0; i < position_indices.size(); ++i) {
        out_vertices.push_back(glm::vec4(positions[position_indices[i] - 1], 1.0f));
        out_uvs.push_back(uvs[uv_indices[i] - 1]);
        out_normals.push_back(normals[normal_indices[i] - 1]);
    }
    printf("Model loaded\n");
    printf("Vertices read: %d\n", int(out_vertices.size()));
    fclose(file);
    return true;
}
