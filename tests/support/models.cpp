// The four shipped model files, and the face records of a model file.
#include "tests/support/models.h"

#include "tests/support/text.h"

std::string model_path(const std::string& file)
{
    return std::string(YARDLOOP_ROOT) + "/models/" + file;
}

int face_records(const std::string& path)
{
    int faces = 0;
    for (const std::string& line : lines_of(read_file(path))) {
        std::vector<std::string> words = words_of(line);
        faces += !words.empty() && words[0] == "f";
    }
    return faces;
}
