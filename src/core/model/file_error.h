// A file could not be read or written.
#pragma once

#include <stdexcept>
#include <string>

namespace nlt {

// what() is "<path>: <problem>" in English; problem() is the problem alone.
class FileError : public std::runtime_error {
public:
    FileError(std::string path, std::string problem)
        : std::runtime_error(path + ": " + problem), path_(std::move(path)), problem_(std::move(problem)) {}
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

}  // namespace nlt
