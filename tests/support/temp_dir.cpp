// A private temporary folder that is removed with everything in it when it goes out of scope.
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifdef _WIN32
#include <random>

// Windows has no mkdtemp: the X's of the pattern become random letters until the folder is a new one.
static char* mkdtemp(char* pattern)
{
    std::random_device seed;
    std::mt19937 pick(seed());
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string base(pattern);
    const size_t x = base.rfind("XXXXXX");
    for (int attempt = 0; x != std::string::npos && attempt < 100; ++attempt) {
        for (size_t i = 0; i < 6; ++i)
            pattern[x + i] = letters[pick() % letters.size()];
        std::error_code ec;
        if (std::filesystem::create_directory(pattern, ec))
            return pattern;
    }
    return nullptr;
}
#endif

TempDir::TempDir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string file = path_ + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file);
    return file;
}
