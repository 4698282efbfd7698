// A private temporary folder that is removed with everything in it when it goes out of scope.
#pragma once

#include <string>

class TempDir {
public:
    // Creates <system temporary folder>/<prefix>.XXXXXX; throws std::runtime_error when it cannot.
    explicit TempDir(const std::string& prefix = "yardloop");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes bytes to a file of that name in the folder and returns its path; throws when it cannot.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
