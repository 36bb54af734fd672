#include "model/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "model/archive.h"
#include "model/file_error.h"

namespace nlt {

namespace {

std::string SystemText(int err) { return std::strerror(err); }

// The file that a rename must replace: the target of a symbolic link, so that
// saving through a link updates the linked file instead of replacing the link.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new, exclusive temporary file next to `target`; the mode follows
// the umask like any newly created file.
int CreateTemporary(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> serial{0};
    std::string stem = FolderOf(target) + "/." + BaseOf(target) + ".tmp-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem + std::to_string(serial.fetch_add(1)) + "-" + std::to_string(std::rand() & 0xFFFF);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const std::string& folder) {
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    (void)fsync(dfd);  // best effort: the rename itself has already succeeded
    ::close(dfd);
}

// While alive, a reader that leaves a pipe makes this thread's writes fail with
// EPIPE instead of killing the process with SIGPIPE; a SIGPIPE raised meanwhile
// is taken back before the thread's signal mask is restored.
class PipeSignalBlock {
public:
    PipeSignalBlock() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        alreadyPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &saved_);
    }
    ~PipeSignalBlock() {
        sigset_t pending;
        sigemptyset(&pending);
        if (!alreadyPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{};
            (void)sigtimedwait(&pipeOnly_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalBlock(const PipeSignalBlock&) = delete;
    PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

private:
    sigset_t pipeOnly_{};
    sigset_t saved_{};
    bool alreadyPending_ = false;
};

// What went wrong while writing: its kind, detail and system error.
struct Problem {
    std::optional<FileProblem> kind;
    std::string detail;
    int systemError = 0;

    void Set(FileProblem k, int err) {
        kind = k;
        detail = SystemText(err);
        systemError = err;
    }
    [[noreturn]] void Throw(const std::string& path, FileProblem otherwise) const {
        FileError error = systemError != 0 ? FileError(path, kind.value_or(otherwise), systemError)
                                           : FileError(path, kind.value_or(otherwise), detail);
        throw error;
    }
};

// Takes the problem of the exception being handled, inside a catch block.
void ProblemOfCurrentException(Problem& problem) {
    try {
        throw;
    } catch (const FileError& e) {
        problem.kind = e.kind();
        problem.detail = e.detail();
        problem.systemError = e.systemError();
    } catch (const ArchiveError& e) {
        problem.kind = e.kind();
        problem.detail = e.detail();
        problem.systemError = e.systemError();
    } catch (const std::exception& e) {
        problem.kind = FileProblem::Other;
        problem.detail = e.what();
        problem.systemError = 0;
    } catch (...) {
        problem.kind = FileProblem::UnknownWriteError;
        problem.detail.clear();
        problem.systemError = 0;
    }
}

// A pipe or a character device takes the output as it is: it cannot be
// replaced by a file without destroying the node itself.
void WriteInPlace(const std::string& path, const struct stat& expected, const std::function<void(int fd)>& writeBody) {
    // Opened without waiting: a pipe that nobody reads or a line without carrier
    // must not hang the caller.
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(expected.st_mode)) throw FileError(path, FileProblem::PipeHasNoReader);
        throw FileError(path, FileProblem::CannotOpenForWriting, errno);
    }
    Problem problem;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino)
        problem.kind = FileProblem::ReplacedWhileOpening;
    else if (const int flags = fcntl(fd, F_GETFL); flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        problem.Set(FileProblem::CannotWriteInPlace, errno);
    if (problem.kind) {
        ::close(fd);
        problem.Throw(path, FileProblem::UnknownWriteError);
    }
    try {
        PipeSignalBlock noSignal;
        writeBody(fd);
    } catch (...) {
        ProblemOfCurrentException(problem);
    }
    if (::close(fd) != 0 && !problem.kind) problem.Set(FileProblem::CannotWriteInPlace, errno);
    if (problem.kind) problem.Throw(path, FileProblem::UnknownWriteError);
}

// Why an existing node other than a file, a pipe or a character device cannot
// take the output.
FileProblem RefusalFor(mode_t mode) {
    if (S_ISDIR(mode)) return FileProblem::IsFolder;
    if (S_ISSOCK(mode)) return FileProblem::IsSocket;
    if (S_ISBLK(mode)) return FileProblem::IsBlockDevice;
    return FileProblem::NotRegularFile;
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(int fd)>& writeBody) {
    // What the path names once symbolic links are followed decides how it is
    // written; a name that does not exist yet becomes a new file.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (!S_ISFIFO(existing.st_mode) && !S_ISCHR(existing.st_mode))
            throw FileError(path, RefusalFor(existing.st_mode));
        WriteInPlace(path, existing, writeBody);
        return;
    }
    const std::string target = ResolveTarget(path);
    std::string tempPath;
    int fd = CreateTemporary(target, tempPath);
    if (fd < 0) throw FileError(path, FileProblem::CannotCreate, errno);

    auto discard = [&] {
        if (fd >= 0) ::close(fd);
        fd = -1;
        ::unlink(tempPath.c_str());
    };
    bool failed = true;
    Problem problem;
    try {
        writeBody(fd);
        // Keep the permissions of the file being replaced.
        struct stat old {};
        if (stat(target.c_str(), &old) == 0) (void)fchmod(fd, old.st_mode & 07777);
        if (fsync(fd) != 0) throw FileError(path, FileProblem::CannotWrite, errno);
        int closing = ::close(fd);
        fd = -1;
        if (closing != 0) throw FileError(path, FileProblem::CannotWrite, errno);
        if (::rename(tempPath.c_str(), target.c_str()) != 0)
            throw FileError(path, FileProblem::CannotReplace, errno);
        failed = false;
    } catch (...) {
        ProblemOfCurrentException(problem);
    }
    if (failed) {
        discard();
        problem.Throw(path, FileProblem::UnknownWriteError);
    }
    SyncFolder(FolderOf(target));
}

void WriteTextAtomically(const std::string& path, std::string_view text) {
    WriteFileAtomically(path, [&](int fd) {
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileError(path, FileProblem::CannotWrite, errno);
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
    });
}

}  // namespace nlt
