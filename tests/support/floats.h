// Lists of GLM vectors flattened to their floats, and bit-for-bit equality of float lists.
#pragma once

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

// Equal in every bit: NaN payloads and the sign of 0 count.
inline bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}
