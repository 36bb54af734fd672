// A file could not be read or written.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace nlt {

inline constexpr const char* kUnsupportedVersionText =
    "Документ данной версии не поддерживается, обновите программу.";

// What went wrong with a file. The interface words each kind in its own
// language; the detail that goes with some kinds is data (the system's error
// text), not a sentence.
enum class FileProblem {
    CannotOpen,            // detail: the system's error
    IsFolder,
    Truncated,             // a value would extend beyond the end of the file
    ImpossibleString,      // a string length no reader accepts
    ReadFailed,            // detail: the system's error
    WriteFailed,           // detail: the system's error
    UnsupportedVersion,
    CannotOpenForWriting,  // detail: the system's error
    PipeHasNoReader,
    ReplacedWhileOpening,
    CannotWriteInPlace,    // detail: the system's error
    CannotWrite,           // detail: the system's error
    CannotReplace,         // detail: the system's error
    CannotCreate,          // detail: the system's error
    IsSocket,
    IsBlockDevice,
    NotRegularFile,
    UnknownWriteError,
    Other,                 // detail: the text of an unexpected failure
};

// The English wording, used by what() and by log lines: the kind's text,
// then ": <detail>" when there is a detail.
inline std::string FileProblemText(FileProblem problem, const std::string& detail) {
    const char* text = "";
    switch (problem) {
        case FileProblem::CannotOpen: text = "cannot open the file"; break;
        case FileProblem::IsFolder: text = "is a folder, not a file"; break;
        case FileProblem::Truncated: text = "attempted to read past the end of the file"; break;
        case FileProblem::ImpossibleString: text = "a string in the file has an impossible length"; break;
        case FileProblem::ReadFailed: text = "read failed"; break;
        case FileProblem::WriteFailed: text = "write failed"; break;
        case FileProblem::UnsupportedVersion: text = kUnsupportedVersionText; break;
        case FileProblem::CannotOpenForWriting: text = "cannot open for writing"; break;
        case FileProblem::PipeHasNoReader: text = "the pipe has no reader"; break;
        case FileProblem::ReplacedWhileOpening: text = "was replaced while it was being opened"; break;
        case FileProblem::CannotWriteInPlace: text = "cannot write"; break;
        case FileProblem::CannotWrite: text = "cannot write the file"; break;
        case FileProblem::CannotReplace: text = "cannot replace the file"; break;
        case FileProblem::CannotCreate: text = "cannot create a file in its folder"; break;
        case FileProblem::IsSocket: text = "is a socket: only a file, a pipe or a character device can be written"; break;
        case FileProblem::IsBlockDevice:
            text = "is a block device: only a file, a pipe or a character device can be written";
            break;
        case FileProblem::NotRegularFile:
            text = "is not a regular file: only a file, a pipe or a character device can be written";
            break;
        case FileProblem::UnknownWriteError: text = "unknown error while writing the file"; break;
        case FileProblem::Other: return detail;
    }
    return detail.empty() ? std::string(text) : std::string(text) + ": " + detail;
}

// what() is "<path>: <problem>" in English; problem() is the problem alone,
// kind() and detail() the same as values, systemError() the errno behind the
// detail (0 when there is none).
class FileError : public std::runtime_error {
public:
    FileError(std::string path, FileProblem kind, std::string detail = {})
        : std::runtime_error(path + ": " + FileProblemText(kind, detail)),
          path_(std::move(path)),
          kind_(kind),
          detail_(std::move(detail)),
          problem_(FileProblemText(kind_, detail_)) {}
    // The detail is the system's text for `systemError`.
    FileError(std::string path, FileProblem kind, int systemError)
        : FileError(std::move(path), kind, std::string(std::strerror(systemError))) {
        systemError_ = systemError;
    }
    const std::string& path() const { return path_; }
    FileProblem kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    const std::string& problem() const { return problem_; }
    int systemError() const { return systemError_; }

private:
    std::string path_;
    FileProblem kind_;
    std::string detail_;
    std::string problem_;
    int systemError_ = 0;
};

}  // namespace nlt
