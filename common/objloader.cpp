// OBJ mesh reader: records scanned from a buffer by fscanf's rules, corners expanded at the end.
#include "common/objloader.h"

#include <cstdio>
#include <cstring>

#include "common/obj_scan.h"

namespace {

using namespace objscan;

const size_t kBufferSize = 256 * 1024;

const char* const kParserMessage =
    "File can't be read by our simple parser :-( Try exporting with other options\n";

enum class Record { kPosition, kTexture, kNormal, kFace, kOther, kEnd };

// The next record's keyword. The usual "v ", "vt ", "vn " and "f " are recognised in place; any
// other word is read whole and compared as the C string it makes (up to a NUL byte, if any).
Record next_record(Input& in) {
  skip_space(in);
  if (in.p == in.end) return Record::kEnd;
  in.want(16);
  const char* p = in.p;
  if (p[0] == 'v') {
    if (space_at(p + 1)) return in.p += 1, Record::kPosition;
    if (p[1] == 't' && space_at(p + 2)) return in.p += 2, Record::kTexture;
    if (p[1] == 'n' && space_at(p + 2)) return in.p += 2, Record::kNormal;
  } else if (p[0] == 'f' && space_at(p + 1)) {
    return in.p += 1, Record::kFace;
  }
  char word[128];
  size_t length = read_word(in, word);
  if (length == 0) return Record::kEnd;
  if (length > 127) return Record::kOther;  // too long for the word buffer: skipped whole
  if (std::strcmp(word, "v") == 0) return Record::kPosition;
  if (std::strcmp(word, "vt") == 0) return Record::kTexture;
  if (std::strcmp(word, "vn") == 0) return Record::kNormal;
  if (std::strcmp(word, "f") == 0) return Record::kFace;
  return Record::kOther;
}

// "%f %f ...": reads up to n floats, stopping at the first that does not convert.
void read_floats(Input& in, float* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!read_float(in, v[k])) return;
}

// "%d/%d/%d %d/%d/%d %d/%d/%d" and nothing more on the line: false when the face is rejected.
bool read_face(Input& in, uint32_t c[9]) {
  for (int k = 0; k < 9; ++k) {
    if (k % 3 != 0 && !read_literal(in, '/')) return false;
    if (!read_index(in, c[k])) return false;
  }
  return !fourth_corner(in);
}

// True when every index lies within 1..size of its table.
bool in_range(const std::vector<uint32_t>& indices, size_t size) {
  for (uint32_t i : indices)
    if (i < 1 || i > size) return false;
  return true;
}

}  // namespace

bool loadOBJBuffered(const char* path, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                     std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals) {
  printf("Loading OBJ file %s...\n", path);

  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec3> normals;
  std::vector<uint32_t> position_indices, uv_indices, normal_indices;

  FILE* file = fopen(path, "r");
  if (file == nullptr) {
    printf("Impossible to open the file ! Are you in the right path ? See Tutorial 1 for details\n");
    getchar();
    return false;
  }
  setvbuf(file, nullptr, _IONBF, 0);  // the reader has its own buffer
  Input in(file, buffer_size < 2 ? 2 : buffer_size);

  // Records until the end of the file; components that do not convert stay 0.
  for (Record r; (r = next_record(in)) != Record::kEnd;) {
    switch (r) {
      case Record::kPosition: {
        glm::vec3 v(0.0f);
        read_floats(in, &v[0], 3);
        positions.push_back(v);
        break;
      }
      case Record::kTexture: {
        glm::vec2 uv(0.0f);
        read_floats(in, &uv[0], 2);
        uv[1] = -uv[1];
        uvs.push_back(uv);
        break;
      }
      case Record::kNormal: {
        glm::vec3 n(0.0f);
        read_floats(in, &n[0], 3);
        normals.push_back(n);
        break;
      }
      case Record::kFace: {
        uint32_t c[9];
        if (!read_face(in, c)) {
          printf("%s", kParserMessage);
          fclose(file);
          return false;
        }
        position_indices.insert(position_indices.end(), {c[0], c[3], c[6]});
        uv_indices.insert(uv_indices.end(), {c[1], c[4], c[7]});
        normal_indices.insert(normal_indices.end(), {c[2], c[5], c[8]});
        break;
      }
      default:
        skip_line(in);
        break;
    }
  }

  // Every index must name an entry of its table before anything is handed out.
  if (!in_range(position_indices, positions.size()) || !in_range(uv_indices, uvs.size()) ||
      !in_range(normal_indices, normals.size())) {
    printf("%s", kParserMessage);
    fclose(file);
    return false;
  }

  // Expansion: one entry per corner, in file order, into lists grown once to their new length.
  size_t corners = position_indices.size();
  out_vertices.reserve(out_vertices.size() + corners);
  out_uvs.reserve(out_uvs.size() + corners);
  out_normals.reserve(out_normals.size() + corners);
  for (size_t i = 0; i < corners; ++i) {
    out_vertices.push_back(glm::vec4(positions[position_indices[i] - 1], 1.0f));
    out_uvs.push_back(uvs[uv_indices[i] - 1]);
    out_normals.push_back(normals[normal_indices[i] - 1]);
  }
  printf("Model loaded\n");
  printf("Vertices read: %d\n", int(out_vertices.size()));
  fclose(file);
  return true;
}

bool loadOBJ(const char* path, std::vector<glm::vec4>& out_vertices, std::vector<glm::vec2>& out_uvs,
             std::vector<glm::vec3>& out_normals) {
  return loadOBJBuffered(path, kBufferSize, out_vertices, out_uvs, out_normals);
}
