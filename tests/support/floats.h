// Lists of GLM vectors flattened to their floats, and bit-for-bit comparison of float lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

// The components of every vector in turn: a list of n vec4 gives 4n floats.
template <class V> std::vector<float> floats(const std::vector<V>& v)
{
    std::vector<float> f;
    f.reserve(v.size() * V::length());
    for (const V& x : v)
        for (int i = 0; i < V::length(); ++i)
            f.push_back(x[i]);
    return f;
}

// How many floats differ in any bit (NaN payloads and the sign of 0 count); every float of the
// longer list when the lengths differ.
inline size_t floats_differing(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return differing;
}

// Equal in every bit.
inline bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    return floats_differing(a, b) == 0;
}
