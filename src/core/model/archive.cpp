/*
 * Implements the archive's two directions over two media. Storing packs values little-endian into
 * a 4096-byte buffer that Flush empties into the descriptor or into memory_. Loading reads through
 * the window [cur_, end_), which is refilled from the descriptor or points straight at the
 * caller's bytes. consumed_ counts bytes that have left the buffer, so Position() is consumed_
 * plus the offset inside it. A known stream size bounds string bodies and reservations before
 * anything is allocated.
 */
#include "model/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "model/atomic_file.h"
#include "text/encoding.h"

namespace nlt {

namespace {

// Declared lengths above the largest signed 32-bit value are refused before any body byte is read.
// For a wide string this counts UTF-16 units.
constexpr uint64_t kMaxStringLength = 0x7FFFFFFF;

}  // namespace

ArchiveEndOfFile::ArchiveEndOfFile() : ArchiveError(FileProblem::Truncated) {}

Archive::Archive(bool storing, Medium medium, int fd, std::string_view bytes)
    : storing_(storing), medium_(medium), fd_(fd) {
    // Memory loading reads the caller's bytes in place, so only storing and descriptor loading
    // need the buffer. Memory storing still stages its bytes there.
    if (storing_ || medium_ == Medium::Fd) buffer_ = std::make_unique<unsigned char[]>(kBufferSize);
    if (storing_) return;
    if (medium_ == Medium::Memory) {
        cur_ = reinterpret_cast<const unsigned char*>(bytes.data());
        end_ = cur_ + bytes.size();
        size_ = bytes.size();
        return;
    }
    cur_ = end_ = buffer_.get();
    struct stat st {};
    // Only a regular file has a usable size. For a pipe or terminal size_ stays empty. The size
    // counts from the current offset, as Position does.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && at <= st.st_size) size_ = static_cast<uint64_t>(st.st_size - at);
    }
}

Archive::~Archive() = default;

Archive Archive::StoreToFd(int fd) { return Archive(true, Medium::Fd, fd, {}); }

Archive Archive::StoreToMemory() { return Archive(true, Medium::Memory, -1, {}); }

Archive Archive::LoadFromFd(int fd) { return Archive(false, Medium::Fd, fd, {}); }

Archive Archive::LoadFromMemory(std::string_view bytes) { return Archive(false, Medium::Memory, -1, bytes); }

void Archive::RequireLoading() const {
    if (storing_) throw ArchiveError("a value was read from an archive that is storing");
}

void Archive::RequireStoring() const {
    if (!storing_) throw ArchiveError("a value was written to an archive that is loading");
    if (closed_) throw ArchiveError("a value was written to a closed archive");
}

// ---- storing -------------------------------------------------------------

void Archive::Put(const void* in, std::size_t n) {
    RequireStoring();
    const auto* src = static_cast<const unsigned char*>(in);
    while (n > 0) {
        // Flushing only when full, before copying, lets one call span buffers: 10000 bytes go as
        // 4096, 4096 and 1808, with two flushes between.
        if (fill_ == kBufferSize) Flush();
        std::size_t chunk = std::min(n, kBufferSize - fill_);
        std::memcpy(buffer_.get() + fill_, src, chunk);
        fill_ += chunk;
        src += chunk;
        n -= chunk;
    }
}

void Archive::Flush() {
    if (!storing_ || fill_ == 0) return;
    if (medium_ == Medium::Memory) {
        memory_.append(reinterpret_cast<const char*>(buffer_.get()), fill_);
    } else {
        const unsigned char* p = buffer_.get();
        std::size_t left = fill_;
        while (left > 0) {
            // write may take fewer bytes than asked, so the loop advances by what it took. EINTR
            // retries, and any other error throws with errno.
            ssize_t w = ::write(fd_, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                throw ArchiveError(FileProblem::WriteFailed, errno);
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    // consumed_ keeps the flushed total, so Position stays continuous across flushes.
    consumed_ += fill_;
    fill_ = 0;
}

void Archive::Close() {
    // A second Close, or a Close while loading, does nothing.
    if (!storing_ || closed_) return;
    Flush();
    closed_ = true;
}

const std::string& Archive::Bytes() {
    Flush();
    return memory_;
}

void Archive::WriteU8(uint8_t v) { Put(&v, 1); }

void Archive::WriteU16(uint16_t v) {
    // Low byte first: 0x1234 is stored as 34 12.
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    Put(b, 2);
}

void Archive::WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }

void Archive::WriteU32(uint32_t v) {
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Put(b, 4);
}

void Archive::WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }

void Archive::WriteF64(double v) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
    Put(b, 8);
}

void Archive::WriteString(std::string_view s) {
    uint64_t n = s.size();
    // Each escape value (0xFF, 0xFFFF, 0xFFFFFFFF) says a wider length follows. The u16 stays
    // below 0xFFFE because that value marks a wide string. A 300-byte string gets FF 2C 01 before
    // its bytes.
    if (n < 0xFF) {
        WriteU8(static_cast<uint8_t>(n));
    } else {
        WriteU8(0xFF);
        if (n < 0xFFFE) {
            WriteU16(static_cast<uint16_t>(n));
        } else {
            WriteU16(0xFFFF);
            if (n < 0xFFFFFFFFull) {
                WriteU32(static_cast<uint32_t>(n));
            } else {
                WriteU32(0xFFFFFFFFu);
                WriteU32(static_cast<uint32_t>(n));
                WriteU32(static_cast<uint32_t>(n >> 32));
            }
        }
    }
    Put(s.data(), s.size());
}

// ---- loading -------------------------------------------------------------

bool Archive::Refill() {
    // Memory loading already holds everything, so an empty window there is the end.
    if (medium_ == Medium::Memory) return false;
    // The window just used joins consumed_ before the buffer is overwritten.
    consumed_ += static_cast<uint64_t>(end_ - buffer_.get());
    cur_ = end_ = buffer_.get();
    for (;;) {
        ssize_t r = ::read(fd_, buffer_.get(), kBufferSize);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw ArchiveError(FileProblem::ReadFailed, errno);
        }
        end_ = buffer_.get() + r;
        // A read of 0 is end of file: the window stays empty and the caller throws
        // ArchiveEndOfFile.
        return r > 0;
    }
}

void Archive::Take(void* out, std::size_t n) {
    RequireLoading();
    auto* dst = static_cast<unsigned char*>(out);
    while (n > 0) {
        if (cur_ == end_ && !Refill()) throw ArchiveEndOfFile();
        std::size_t chunk = std::min(n, static_cast<std::size_t>(end_ - cur_));
        std::memcpy(dst, cur_, chunk);
        cur_ += chunk;
        dst += chunk;
        n -= chunk;
    }
}

uint8_t Archive::ReadU8() {
    // This is a fast path for a byte already in the window. A storing archive has both pointers
    // null, so it falls to Take, which throws.
    if (cur_ != end_ && !storing_) return *cur_++;
    uint8_t v;
    Take(&v, 1);
    return v;
}

uint16_t Archive::ReadU16() {
    unsigned char b[2];
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int16_t Archive::ReadI16() { return static_cast<int16_t>(ReadU16()); }

uint32_t Archive::ReadU32() {
    unsigned char b[4];
    Take(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

int32_t Archive::ReadI32() { return static_cast<int32_t>(ReadU32()); }

uint64_t Archive::ReadU64() {
    // Low word first: 01 00 00 00 02 00 00 00 gives 0x200000001.
    uint64_t lo = ReadU32();
    uint64_t hi = ReadU32();
    return lo | (hi << 32);
}

double Archive::ReadF64() { return std::bit_cast<double>(ReadU64()); }

uint32_t Archive::ReadCount() {
    int32_t n = ReadI32();
    // A negative count reads as 0 rather than as a huge unsigned number such as 4294967295 for -1.
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

void Archive::ReadBody(std::string& out, uint64_t n) {
    // Check before allocating: a hostile prefix must not cost a large buffer.
    if (size_ && n > *BytesLeft()) throw ArchiveEndOfFile();
    // The check above has bounded n by the bytes left, so reserving it all at once is bounded too.
    if (size_) out.reserve(static_cast<std::size_t>(n));
    // With an unknown size the string grows only as bytes actually arrive.
    while (n > 0) {
        if (cur_ == end_ && !Refill()) throw ArchiveEndOfFile();
        std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(n, static_cast<uint64_t>(end_ - cur_)));
        out.append(reinterpret_cast<const char*>(cur_), chunk);
        cur_ += chunk;
        n -= chunk;
    }
}

std::string Archive::ReadString() {
    RequireLoading();
    uint64_t n = 0;
    bool wide = false;
    uint8_t b = ReadU8();
    // Decoding mirrors WriteString, plus the wide marker 0xFF 0xFFFE, after which a second prefix
    // gives the length in UTF-16 units. For example, FF FE FF 03 followed by 6 bytes is a 3-unit
    // string.
    if (b < 0xFF) {
        n = b;
    } else {
        uint16_t w = ReadU16();
        bool haveLength = false;
        if (w == 0xFFFE) {
            wide = true;
            b = ReadU8();
            if (b < 0xFF) {
                n = b;
                haveLength = true;
            } else {
                // Inside a wide prefix the u16 is taken as a length even when it is 0xFFFE; only
                // 0xFFFF escapes further.
                w = ReadU16();
            }
        }
        if (!haveLength) {
            if (w < 0xFFFF) {
                n = w;
            } else {
                uint32_t d = ReadU32();
                n = d < 0xFFFFFFFFu ? d : ReadU64();
            }
        }
    }
    if (n > kMaxStringLength) throw ArchiveError(FileProblem::ImpossibleString);

    std::string body;
    // A wide body is two bytes per unit, assembled little-endian and then converted to code page
    // 1251.
    ReadBody(body, wide ? 2 * n : n);
    if (!wide) return body;
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(body[2 * i]) |
                                         (static_cast<unsigned char>(body[2 * i + 1]) << 8));
    return Utf16ToCp1251(units);
}

std::optional<uint64_t> Archive::BytesLeft() const {
    if (storing_ || !size_) return std::nullopt;
    uint64_t pos = Position();
    // A position past the recorded size reports 0 rather than wrapping.
    return pos < *size_ ? *size_ - pos : 0;
}

std::size_t Archive::ReserveLimit(uint32_t count, std::size_t minBytes) const {
    uint64_t cap = 1024;
    // A known size caps the count at how many minBytes-sized elements still fit: count 1000000
    // with 400 bytes left and minBytes 8 gives 50. An unknown size caps at 1024, and minBytes 0
    // counts as 1.
    if (auto left = BytesLeft()) cap = *left / std::max<std::size_t>(minBytes, 1);
    return static_cast<std::size_t>(std::min<uint64_t>(count, cap));
}

uint64_t Archive::Position() const {
    if (storing_) return consumed_ + fill_;
    // The window is the whole input, so the position is the size minus what is still unread.
    if (medium_ == Medium::Memory) return static_cast<uint64_t>(*size_ - static_cast<uint64_t>(end_ - cur_));
    return consumed_ + static_cast<uint64_t>(cur_ - buffer_.get());
}

void StoreFileAtomically(const std::string& path, const std::function<void(Archive&)>& body) {
    // Close runs inside the callback, so the buffered tail reaches the descriptor before
    // WriteFileAtomically finishes with it.
    WriteFileAtomically(path, [&](int fd) {
        Archive ar = Archive::StoreToFd(fd);
        body(ar);
        ar.Close();
    });
}

}  // namespace nlt
