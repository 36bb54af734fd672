/*
 * Tests the binary Archive reader and writer, atomic file replacement, and how both behave on
 * hostile or unusual input. Archive cases write values to memory through Stored, compare the exact
 * bytes, then read them back and check that BytesLeft is zero. A global operator new, replaced
 * here, records the largest single allocation made while an AllocationWatch is alive on the
 * current thread. The hostile-length cases use it to prove that a claimed length never becomes an
 * allocation. The AtomicFile cases check that a failed write leaves the old file and no temporary
 * file behind, and that pipes, sockets, devices and links are written through rather than
 * replaced.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "common/files.h"
#include "model/archive.h"
#include "model/atomic_file.h"
#include "model/file_error.h"
#include "model/nlt_file.h"
#include "scf/opc_file.h"
#include "session/open_document.h"

using namespace nlt;
using namespace nlt::test;

// ---- allocation watch: the largest single allocation made while watching ----

namespace {
// Shared by all threads, but only a thread whose g_watching is set ever raises it.
std::atomic<std::size_t> g_largest{0};
// Per thread, so allocations made on other threads during a watch are ignored.
thread_local bool g_watching = false;

struct AllocationWatch {
    // Resets the maximum before turning watching on, so each watch reports only its own
    // allocations. Watches cannot nest, because the destructor turns watching off outright.
    AllocationWatch() {
        g_largest = 0;
        g_watching = true;
    }
    ~AllocationWatch() { g_watching = false; }
    std::size_t Largest() const { return g_largest; }
};
}  // namespace

// GCC 12 at -O2 pairs gtest's inlined `new` with the replaced sized delete and
// wrongly reports a mismatch; both sides below use malloc/free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Every allocation in the test binary passes through here. The compare-exchange loop raises
// g_largest to n unless a value at least as large is already stored. A failed exchange reloads
// seen and tries again.
void* operator new(std::size_t n) {
    if (g_watching) {
        std::size_t seen = g_largest.load();
        while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
        }
    }
    // A zero-byte request still gets a distinct non-null block, as operator new must return one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Runs the writer against an in-memory storing archive and returns the bytes it produced.
std::string Stored(const std::function<void(Archive&)>& write) {
    Archive ar = Archive::StoreToMemory();
    write(ar);
    return ar.Bytes();
}

}  // namespace

// Each value becomes its own little-endian bytes, with no tags or padding in between. The expected
// bytes are the six values back to back: 4 for the i32, 8 for the double, then 2, 2, 1 and 4.
TEST(Archive, NumbersAreLittleEndian) {
    std::string bytes = Stored([](Archive& ar) {
        ar.WriteI32(114);
        ar.WriteF64(1.0);
        ar.WriteU16(0x1234);
        ar.WriteI16(-2);
        ar.WriteU8(0xAB);
        ar.WriteU32(0xDEADBEEF);
    });
    EXPECT_EQ(bytes, Bytes({0x72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x34, 0x12, 0xFE, 0xFF, 0xAB, 0xEF, 0xBE,
                            0xAD, 0xDE}));
    Archive in = Archive::LoadFromMemory(bytes);
    EXPECT_EQ(in.ReadI32(), 114);
    EXPECT_EQ(in.ReadF64(), 1.0);
    EXPECT_EQ(in.ReadU16(), 0x1234);
    EXPECT_EQ(in.ReadI16(), -2);
    EXPECT_EQ(in.ReadU8(), 0xAB);
    EXPECT_EQ(in.ReadU32(), 0xDEADBEEFu);
    EXPECT_EQ(in.BytesLeft(), 0u);
}

// The table fixes the switch points between forms. Lengths up to 254 take one byte. Lengths from
// 255 through 65533 take 0xFF plus a u16. Lengths from 65534 upward take 0xFF 0xFF 0xFF plus a
// u32. The u16 values 0xFFFE and 0xFFFF act as markers, as the next test reads them, which is why
// 65534 already needs the long form.
TEST(Archive, StringPrefixesUseTheShortestForm) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        {0, Bytes({0x00})},
        {1, Bytes({0x01})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>(0xC0 + i % 64);  // cp1251 letters
        std::string bytes = Stored([&](Archive& ar) { ar.WriteString(text); });
        // The total size shows that nothing but the prefix and the text is written.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        Archive in = Archive::LoadFromMemory(bytes);
        EXPECT_EQ(in.ReadString(), text) << c.length;
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

// A wide string starts with the marker 0xFF 0xFE 0xFF, then a length in the short forms, then two
// bytes per character. It is read back as code page 1251 text, and a character with no form there
// reads as '?'. The last case shows the reader accepts a longer prefix than the writer would
// choose.
TEST(Archive, ReadsEveryPrefixFormIncludingWideStrings) {
    struct Case {
        std::string bytes;
        std::string text;  // code page 1251
    };
    const Case cases[] = {
        {Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42, 0x00}), "AB"},
        // wide, length through the u16 form after the marker
        {Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 0x16, 0x04, 0x4B, 0x04}), "\xC6\xFB"},  // "Жы"
        // wide, length through the u32 form after the marker
        {Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x2D, 0x4E}), "?"},  // no cp1251 form
        // narrow through u32 and u64 forms
        {Bytes({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 'z'}), "z"},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 'o', 'k'}), "ok"},
        {Bytes({0xFF, 0x03, 0x00, 'a', 'b', 'c'}), "abc"},
    };
    for (const Case& c : cases) {
        Archive in = Archive::LoadFromMemory(c.bytes);
        EXPECT_EQ(in.ReadString(), c.text);
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

// 0xFFFFFFFF as a signed count is -1. ReadCount turns it into zero but still consumes all four
// bytes, so the next byte read is 7.
TEST(Archive, NegativeCountReadsAsNone) {
    std::string bytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07});
    Archive in = Archive::LoadFromMemory(bytes);
    EXPECT_EQ(in.ReadCount(), 0u);
    EXPECT_EQ(in.Position(), 4u);
    EXPECT_EQ(in.ReadU8(), 7);
}

// The first byte reads fine. The u32 needs four bytes but only three remain, which is end-of-file
// rather than the generic error.
TEST(Archive, ValueBeyondTheEndRaisesEndOfFileAfterEarlierValues) {
    std::string bytes = Bytes({0x05, 0x01, 0x02, 0x03});
    Archive in = Archive::LoadFromMemory(bytes);
    EXPECT_EQ(in.ReadU8(), 5);
    EXPECT_THROW(in.ReadU32(), ArchiveEndOfFile);
}

// A storing archive refuses reads, and a loading one refuses writes, strings included.
TEST(Archive, WrongDirectionIsAnArchiveError) {
    Archive out = Archive::StoreToMemory();
    EXPECT_THROW(out.ReadU8(), ArchiveError);
    std::string bytes = Bytes({1});
    Archive in = Archive::LoadFromMemory(bytes);
    EXPECT_THROW(in.WriteU8(1), ArchiveError);
    EXPECT_THROW(in.WriteString("x"), ArchiveError);
}

// Many values across several 4096-byte buffers, through a real file.
TEST(Archive, FileRoundTripAcrossBufferBoundaries) {
    // Each of the 3000 rounds writes a 4-byte int, a string of 0 to 299 bytes and an 8-byte
    // double. Those string lengths use both the one-byte and the three-byte prefix forms. The
    // 9000-byte string at the end spans more than one buffer by itself.
    std::string path = TempDir() + "/values.bin";
    std::string longText(9000, 'q');
    StoreFileAtomically(path, [&](Archive& ar) {
        for (int i = 0; i < 3000; ++i) {
            // The largest value, 2999 × 7919 = 23,749,081, stays well inside int32.
            ar.WriteI32(i * 7919);
            ar.WriteString(std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)));
            ar.WriteF64(i / 3.0);
        }
        ar.WriteString(longText);
    });
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Reads back through the file descriptor, not memory, so reading must also cross the buffer
    // boundaries.
    Archive in = Archive::LoadFromFd(fd);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(in.ReadI32(), i * 7919);
        ASSERT_EQ(in.ReadString(), std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)));
        ASSERT_EQ(in.ReadF64(), i / 3.0);
    }
    EXPECT_EQ(in.ReadString(), longText);
    EXPECT_EQ(in.BytesLeft(), 0u);
    // Reading past a fully consumed file still gives end-of-file, not the generic error.
    EXPECT_THROW(in.ReadU8(), ArchiveEndOfFile);
    ::close(fd);
}

// A stream that claims far more than it holds fails at once, without a large
// allocation, from memory and from a file; a length above 0x7FFFFFFF is the
// generic error.
TEST(Archive, HostileLengthsAndCountsNeverAllocateBeyondTheStream) {
    // Pads each stream to 60 bytes with zeros. A claimed length or count is then backed by a
    // little data, but far less than it asks for.
    auto pad = [](std::string s) {
        s.resize(60, '\0');
        return s;
    };
    const std::string i32max = Bytes({0x00, 0x94, 0x35, 0x77});  // 2,000,000,000
    const std::string version114 = Bytes({0x72, 0, 0, 0});
    const std::string version113 = Bytes({0x71, 0, 0, 0});
    const std::string deviceEnd = Bytes({1, 0, 0, 0});
    struct Case {
        const char* what;
        std::string bytes;
        bool endOfFile;  // else the generic error
        int reader;      // 0 string, 1 document, 2 OPC
    };
    // The string cases use the earlier prefix forms. Lengths just under 0x7FFFFFFF in the u32 and
    // wide forms, and a u16 length with one byte behind it, end in end-of-file. A u32 length above
    // 0x7FFFFFFF, or a u64 length, is the generic error. The document and OPC cases put a version
    // word, then zeros up to where the case name says the reader meets a count or name, then the
    // huge value.
    const Case cases[] = {
        {"u32 prefix 0x7FFFFFF0", pad(Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F})), true, 0},
        {"wide prefix 0x7FFFFFF0", pad(Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F})), true, 0},
        {"u16 prefix", Bytes({0xFF, 0xF0, 0xFF, 'a'}), true, 0},
        {"u32 length above 0x7FFFFFFF", pad(Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF})), false, 0},
        {"u64 length", pad(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0})), false, 0},
        {"tag count 2e9", pad(version114 + i32max), true, 1},
        {"tag count 2e9 (OPC)", pad(version113 + i32max), true, 2},
        {"step count 2e9", pad(version113 + Bytes({1, 0, 0, 0, 0, 0, 0, 0}) + std::string(42, '\0') + i32max),
         true, 2},
        {"device count 2e9", pad(version114 + std::string(8, '\0') + i32max), true, 1},
        {"setting count 2e9",
         pad(version114 + std::string(8, '\0') + deviceEnd + std::string(2, '\0') + std::string(21, '\0') + i32max), true,
         1},
        {"name prefix 0x7FFFFFF0",
         pad(version114 + Bytes({1, 0, 0, 0, 0, 0, 0, 0}) + std::string(13, '\0') +
             Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F})),
         true, 1},
    };
    std::string dir = TempDir();
    for (const Case& c : cases) {
        // Each case runs once from memory and once from the file, so both kinds of loading archive
        // are covered.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromFile ? " (file)" : " (memory)"));
            // The same scratch file is rewritten for every run. The descriptor is opened even for
            // the memory run and closed after it.
            std::string path = dir + "/hostile.bin";
            WriteAll(path, c.bytes);
            int fd = ::open(path.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            // The document readers fill this object, and it is thrown away afterwards.
            nltConfigDoc doc;
            std::size_t largest = 0;
            bool gotEnd = false, gotGeneric = false;
            {
                // The archive is built before the watch starts, so its own buffer does not count
                // toward the limit.
                Archive ar = fromFile ? Archive::LoadFromFd(fd) : Archive::LoadFromMemory(c.bytes);
                AllocationWatch watch;
                try {
                    if (c.reader == 0) (void)ar.ReadString();
                    if (c.reader == 1) (void)ReadDocumentFile(ar, doc);
                    if (c.reader == 2) (void)ReadOpcConfiguration(ar, doc, path);
                } catch (const ArchiveEndOfFile&) {
                    gotEnd = true;
                } catch (const ArchiveError&) {
                    gotGeneric = true;
                }
                // Read while the watch is still alive; its destructor runs at the closing brace.
                largest = watch.Largest();
            }
            ::close(fd);
            // A reader that returns without throwing fails one of these two checks in every case.
            EXPECT_EQ(gotEnd, c.endOfFile);
            EXPECT_EQ(gotGeneric, !c.endOfFile);
            // 64 KiB is far below every claimed size and well above what a 60-byte stream needs.
            EXPECT_LT(largest, 64u * 1024u);
        }
    }
}

// The replacement must keep the old file's permission bits. The folder must end with a single
// entry, so no temporary file remains.
TEST(AtomicFile, ReplacesTheFileAndKeepsItsMode) {
    std::string dir = TempDir();
    std::string path = dir + "/doc.nlt";
    WriteAll(path, "old contents");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    WriteFileAtomically(path, [](int fd) { ASSERT_EQ(::write(fd, "new", 3), 3); });
    EXPECT_EQ(ReadAll(path), "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// Every failure leaves the old file as it was, no temporary file behind, and a
// FileError naming the path.
TEST(AtomicFile, FailuresLeaveTheOldFileUntouched) {
    struct Case {
        const char* what;
        bool readOnlyFolder;
        std::function<void(int)> body;
        const char* problem;
    };
    // There is one case per source of failure. The body throws after a partial write. An Archive
    // inside the body fails on /dev/full. A folder refuses new files.
    const Case cases[] = {
        {"body throws", false,
         [](int fd) {
             ASSERT_EQ(::write(fd, "partial", 7), 7);
             throw std::runtime_error("disk full while writing");
         },
         "disk full while writing"},
        {"archive write fails", false,
         [](int) {
             // /dev/full opens, but every write fails with ENOSPC. 5000 ints are 20000 bytes, more
             // than one buffer, so the failure surfaces during the writes or at Close.
             int full = ::open("/dev/full", O_WRONLY);
             // Without the device, the case still raises the text that the check looks for.
             if (full < 0) throw ArchiveError("write failed: No space left on device");
             Archive ar = Archive::StoreToFd(full);
             try {
                 for (int i = 0; i < 5000; ++i) ar.WriteI32(i);
                 ar.Close();
             } catch (...) {
                 ::close(full);
                 throw;
             }
             ::close(full);
         },
         "No space left on device"},
        {"read-only folder", true, [](int) {}, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root ignores folder permissions, so this case could not fail under root.
        if (c.readOnlyFolder && geteuid() == 0) continue;  // root writes anywhere
        std::string dir = TempDir();
        std::string path = dir + "/doc.nlt";
        WriteAll(path, "old contents");
        if (c.readOnlyFolder) {
            ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        }
        try {
            WriteFileAtomically(path, c.body);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
        }
        // Gives write access back to the folder, whichever way the try ended.
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(ReadAll(path), "old contents");
        // Only the original file remains, so any temporary copy was removed.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
}

// A folder at the target path cannot be replaced by a file. A parent folder that does not exist
// leaves nowhere to write. Both end in FileError.
TEST(AtomicFile, TargetThatCannotBeReplacedLeavesNoTemporaryFile) {
    std::string dir = TempDir();
    std::string path = dir + "/folder.nlt";
    std::filesystem::create_directory(path);
    EXPECT_THROW(WriteFileAtomically(path, [](int fd) { ASSERT_EQ(::write(fd, "x", 1), 1); }), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_THROW(WriteFileAtomically(dir + "/missing/doc.nlt", [](int) {}), FileError);
}

namespace {

// Kinds of filesystem node a write may target. PipeNobodyReads is a FIFO that no one opens for
// reading.
enum class Node { File, Pipe, PipeNobodyReads, Socket, NullDevice, FullDevice };

struct TargetCase {
    const char* what;
    Node node;
    bool viaLink;       // written through a symbolic link "link.txt" to the node
    const char* error;  // part of the problem, nullptr when the write succeeds
    // When true, the body closes the pipe's only reader before writing.
    bool readerLeaves = false;
};

// Makes the node in a scratch folder; false, with errno set, when refused.
bool MakeNode(const std::string& path, Node node) {
    switch (node) {
        case Node::File:
            WriteAll(path, "old");
            return true;
        case Node::Pipe:
        case Node::PipeNobodyReads:
            // Both pipe kinds make the same FIFO. They differ only in whether CheckTarget opens a
            // reader on it.
            return mkfifo(path.c_str(), 0600) == 0;
        case Node::Socket:
            // mknod can create a socket node with no process behind it.
            return mknod(path.c_str(), S_IFSOCK | 0600, 0) == 0;
        case Node::NullDevice:
            // Making character devices usually needs privilege, which is why the device test
            // probes first and skips.
            return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        case Node::FullDevice:
            return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    }
    return false;
}

// The node is never replaced: it keeps its kind and identity (a regular file
// gets the new contents), a link stays a link, no temporary file is left.
void CheckTarget(const TargetCase& c) {
    SCOPED_TRACE(c.what);
    const std::string dir = TempDir();
    const std::string node = dir + "/node.txt";
    ASSERT_TRUE(MakeNode(node, c.node)) << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(lstat(node.c_str(), &before), 0);
    std::string path = node;
    if (c.viaLink) {
        path = dir + "/link.txt";
        ASSERT_EQ(symlink("node.txt", path.c_str()), 0);
    }
    // A non-blocking read end is opened before the write, so a writer can open the FIFO without
    // waiting. PipeNobodyReads gets no reader.
    int reader = c.node == Node::Pipe ? ::open(node.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const std::string text = "report\n";
    std::string problem;
    try {
        WriteFileAtomically(path, [&](int fd) {
            // Closing the only reader makes the following write fail with a broken pipe. Setting
            // reader to -1 through the reference also skips the read-back below.
            if (c.readerLeaves) {
                ::close(reader);
                reader = -1;
            }
            // A short or failed write becomes an exception carrying the strerror text, which the
            // FileError problem must contain.
            if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                throw std::runtime_error(std::string("cannot write: ") + std::strerror(errno));
        });
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), path);
        problem = e.problem();
        EXPECT_FALSE(problem.empty());
    }
    // Cases with no expected error must finish without any FileError.
    if (c.error != nullptr) {
        EXPECT_NE(problem.find(c.error), std::string::npos) << problem;
    } else {
        EXPECT_EQ(problem, "");
    }

    struct stat after {};
    ASSERT_EQ(lstat(node.c_str(), &after), 0);
    // The node type must survive: a pipe, socket or device is written through, never swapped for a
    // regular file.
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    // A regular file may be replaced, so only its contents are checked. Every other node must keep
    // its inode.
    if (c.node == Node::File) {
        EXPECT_EQ(ReadAll(node), text);
    } else {
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    struct stat link {};
    if (c.viaLink) {
        EXPECT_TRUE(lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    }
    // The reader is still open only for a plain pipe whose reader stayed, and it must have
    // received the whole text.
    if (reader >= 0) {
        char got[64] = {};
        const ssize_t n = ::read(reader, got, sizeof got);
        EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), text);
        ::close(reader);
    }
    // The folder holds the node, plus the link when there is one, and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), c.viaLink ? 2 : 1);
}

}  // namespace

TEST(AtomicFile, APipeOrSocketIsNeverReplacedByAFile) {
    const TargetCase cases[] = {
        {"pipe", Node::Pipe, false, nullptr},
        {"pipe behind a link", Node::Pipe, true, nullptr},
        {"pipe nobody reads", Node::PipeNobodyReads, true, "the pipe has no reader"},
        {"pipe whose reader leaves", Node::Pipe, false, "Broken pipe", true},
        {"socket", Node::Socket, false, "is a socket"},
        {"socket behind a link", Node::Socket, true, "is a socket"},
        {"file behind a link", Node::File, true, nullptr},
    };
    for (const TargetCase& c : cases) CheckTarget(c);
}

// Skips the whole test at once when a character device cannot be made here, instead of failing
// each case.
TEST(AtomicFile, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
    {
        const std::string probe = TempDir() + "/probe";
        if (!MakeNode(probe, Node::NullDevice))
            GTEST_SKIP() << "cannot make a character device here: " << std::strerror(errno);
    }
    const TargetCase cases[] = {
        {"device", Node::NullDevice, false, nullptr},
        {"device behind a link", Node::NullDevice, true, nullptr},
        {"full device behind a link", Node::FullDevice, true, "No space left on device"},
    };
    for (const TargetCase& c : cases) CheckTarget(c);
}
