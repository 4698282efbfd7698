// The scene's colours as a rendered picture holds them (8 bits a channel), and how near a pixel must be.
#pragma once

#include <cstdlib>
#include <string>

struct Rgb {
    int r, g, b;
};

// 0.8 and 0.3 of 255 land on 204 and 77; 0.5 on 128.
const Rgb white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0},
    grey{128, 128, 128}, tie_red{204, 77, 77}, magenta{255, 0, 255}, light_blue{128, 128, 255};

// Within a few steps a channel: the rounding of the driver's conversion, not another colour.
inline bool near(Rgb got, Rgb want)
{
    const int tolerance = 4;
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

inline std::string show(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}
