// Pictures of the program's window: an RGB image read from a PPM.
#pragma once

#include <string>
#include <vector>

#include "tests/support/colours.h"

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // rows from the top
    Rgb at(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Parses a binary 8-bit PPM (P6).
bool parse_ppm(const std::string& data, Image& img);
