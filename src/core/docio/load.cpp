// Opening and saving documents: the rule that picks a reader by the path, and
// the conversion of every read or write failure into a FileError naming it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "docio/docio.h"
#include "model/archive.h"
#include "model/groups.h"
#include "model/nlt_file.h"
#include "scf/opc_file.h"

namespace nlt {

namespace {

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() { ::close(fd_); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int fd_;
};

std::string FullPath(const std::string& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

}  // namespace

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DocumentFileKind DocumentKindForPath(const std::string& path) {
    const std::string name = FileNameOf(path);
    if (name.find(".scf") != std::string::npos) return DocumentFileKind::OpcConfiguration;
    if (name.find(".nlt") != std::string::npos) return DocumentFileKind::Document;
    return DocumentFileKind::Unknown;
}

bool LoadDocument(const std::string& path, DocumentContent& doc) {
    doc.Reset();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(path, FileProblem::CannotOpen, errno);
    FdCloser closer(fd);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) throw FileError(path, FileProblem::IsFolder);

    const DocumentFileKind kind = DocumentKindForPath(path);
    if (kind == DocumentFileKind::Unknown) return false;

    // Read into a private document so that a failed read leaves doc empty and a
    // worker never sees a half-read one.
    DocumentContent staging;
    bool supported = false;
    try {
        Archive ar = Archive::LoadFromFd(fd);
        supported = kind == DocumentFileKind::OpcConfiguration ? ReadOpcConfiguration(ar, staging, FullPath(path))
                                                               : ReadDocumentFile(ar, staging);
    } catch (const ArchiveError& e) {
        if (e.systemError() != 0) throw FileError(path, e.kind(), e.systemError());
        throw FileError(path, e.kind(), e.detail());
    } catch (const std::exception& e) {
        throw FileError(path, FileProblem::Other, e.what());
    }
    // An empty document would hide the failure: the caller must learn of it.
    if (!supported) throw FileError(path, FileProblem::UnsupportedVersion);

    NumberGroups(staging.tags);
    std::lock_guard lock(doc.Mutex());
    doc.tags = std::move(staging.tags);
    doc.parameters = std::move(staging.parameters);
    doc.device = staging.device;
    doc.headerValue = staging.headerValue;
    return true;
}

void SaveDocument(const std::string& path, const DocumentContent& doc) {
    StoreFileAtomically(path, [&](Archive& ar) {
        std::lock_guard lock(doc.Mutex());
        WriteDocumentFile(ar, doc);
    });
}

}  // namespace nlt
