#include "model/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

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

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(int fd)>& writeBody) {
    const std::string target = ResolveTarget(path);
    std::string tempPath;
    int fd = CreateTemporary(target, tempPath);
    if (fd < 0) throw FileError(path, "cannot create a file in its folder: " + SystemText(errno));

    auto discard = [&] {
        if (fd >= 0) ::close(fd);
        fd = -1;
        ::unlink(tempPath.c_str());
    };
    bool failed = true;
    std::string problem = "unknown error while writing the file";
    try {
        writeBody(fd);
        // Keep the permissions of the file being replaced.
        struct stat old {};
        if (stat(target.c_str(), &old) == 0) (void)fchmod(fd, old.st_mode & 07777);
        if (fsync(fd) != 0) throw FileError(path, "cannot write the file: " + SystemText(errno));
        int closing = ::close(fd);
        fd = -1;
        if (closing != 0) throw FileError(path, "cannot write the file: " + SystemText(errno));
        if (::rename(tempPath.c_str(), target.c_str()) != 0)
            throw FileError(path, "cannot replace the file: " + SystemText(errno));
        failed = false;
    } catch (const FileError& e) {
        problem = e.problem();
    } catch (const std::exception& e) {
        problem = e.what();
    } catch (...) {
    }
    if (failed) {
        discard();
        throw FileError(path, problem);
    }
    SyncFolder(FolderOf(target));
}

}  // namespace nlt
