// Archive: the buffered little-endian value stream that every file of the
// system goes through. Numbers are little-endian, strings carry a length prefix
// (one byte below 255, then 0xFF + u16, 0xFF 0xFFFF + u32, 0xFF 0xFFFF
// 0xFFFFFFFF + u64); a prefix starting 0xFF 0xFFFE marks a UTF-16LE string.
// Writers always use single-byte strings with the shortest prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/file_error.h"

namespace nlt {

// The archive's generic error: a string length no reader accepts, an operation
// of the wrong direction, a failed read or write of the underlying file.
// kind(), detail() and systemError() name it as values; what() is its English
// text.
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const std::string& text) : std::runtime_error(text), detail_(text) {}
    ArchiveError(FileProblem kind, std::string detail = {})
        : std::runtime_error(FileProblemText(kind, detail)), kind_(kind), detail_(std::move(detail)) {}
    // The detail is the system's text for `systemError`.
    ArchiveError(FileProblem kind, int systemError)
        : ArchiveError(kind, std::string(std::strerror(systemError))) {
        systemError_ = systemError;
    }
    FileProblem kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    int systemError() const { return systemError_; }

private:
    FileProblem kind_ = FileProblem::Other;
    std::string detail_;
    int systemError_ = 0;
};

// A value would extend beyond the end of the stream.
class ArchiveEndOfFile : public ArchiveError {
public:
    ArchiveEndOfFile();
};

class Archive {
public:
    static constexpr std::size_t kBufferSize = 4096;

    // Storing into an open descriptor (not owned, not closed). Values go through a
    // 4096-byte buffer; Flush() or Close() writes what is buffered.
    static Archive StoreToFd(int fd);
    // Storing into memory; Bytes() returns everything written so far.
    static Archive StoreToMemory();
    // Loading from an open descriptor, from its current position (not owned).
    // For a regular file the bytes left are known, so no read ever allocates
    // more than the file still holds.
    static Archive LoadFromFd(int fd);
    // Loading from memory; the bytes must outlive the archive.
    static Archive LoadFromMemory(std::string_view bytes);

    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteI16(int16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v);
    void WriteF64(double v);
    void WriteString(std::string_view s);

    uint8_t ReadU8();
    uint16_t ReadU16();
    int16_t ReadI16();
    uint32_t ReadU32();
    int32_t ReadI32();
    uint64_t ReadU64();
    double ReadF64();
    // Wide strings come back converted to code page 1251 (unmappable -> '?').
    std::string ReadString();
    // A record count: 0 or negative reads as none.
    uint32_t ReadCount();

    // Storing: writes the buffered bytes out. Loading: no effect.
    void Flush();
    // Storing: flushes; the archive takes no more values afterwards.
    void Close();
    // Memory storing archives: the bytes written so far (flushes first).
    const std::string& Bytes();

    // Bytes still to be read, when the stream's size is known.
    std::optional<uint64_t> BytesLeft() const;
    // How many elements of at least `minBytes` each may be reserved up front for
    // a count read from this stream: never more than the bytes left can hold.
    std::size_t ReserveLimit(uint32_t count, std::size_t minBytes) const;
    // Bytes consumed (loading) or produced (storing) so far.
    uint64_t Position() const;

private:
    enum class Medium { Fd, Memory };
    Archive(bool storing, Medium medium, int fd, std::string_view bytes);

    void Take(void* out, std::size_t n);
    void Put(const void* in, std::size_t n);
    void ReadBody(std::string& out, uint64_t n);
    bool Refill();
    void RequireLoading() const;
    void RequireStoring() const;

    bool storing_;
    Medium medium_;
    int fd_;
    bool closed_ = false;
    std::unique_ptr<unsigned char[]> buffer_;
    const unsigned char* cur_ = nullptr;  // loading window [cur_, end_)
    const unsigned char* end_ = nullptr;
    std::size_t fill_ = 0;          // storing: bytes waiting in buffer_
    uint64_t consumed_ = 0;         // bytes before the current window / flushed
    std::optional<uint64_t> size_;  // total stream size, when known
    std::string memory_;            // memory storing
};

// Writes `path` atomically through a storing archive: `body` writes the values,
// the archive is closed, the file synced and renamed over the old one. Archive
// errors and file errors come out as FileError naming the path.
void StoreFileAtomically(const std::string& path, const std::function<void(Archive&)>& body);

}  // namespace nlt
