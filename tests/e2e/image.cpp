// Pictures of the program's window: an RGB image read from a PPM, and a colour expected at a pixel.
#include "tests/e2e/image.h"

#include <sstream>

bool parse_ppm(const std::string& data, Image& img)
{
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    if (magic != "P6" || maxval != 255 || img.width <= 0 || img.height <= 0)
        return false;
    in.get();
    const size_t size = static_cast<size_t>(img.width) * img.height * 3;
    const size_t start = static_cast<size_t>(in.tellg());
    if (data.size() < start + size)
        return false;
    img.rgb.assign(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start + size));
    return true;
}
