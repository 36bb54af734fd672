#include "several_documents.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "link/shared_line.h"
#include "model/file_error.h"

namespace nlt::cli {

namespace {

// Whether `owner` holds a share of the line `key` now.
bool HoldsLine(const std::string& key, const std::string& owner) {
    for (const LineInUse& line : LinesInUse())
        if (line.key == key) return std::find(line.owners.begin(), line.owners.end(), owner) != line.owners.end();
    return false;
}

}  // namespace

std::vector<CommandDocument> LoadDocuments(const char* command, const std::vector<std::string>& files,
                                           const LineFlags& line) {
    std::vector<CommandDocument> documents;
    for (const std::string& file : files) {
        CommandDocument d;
        d.file = file;
        auto doc = std::make_unique<nltConfigDoc>();
        try {
            if (LoadDocumentFor(command, file, *doc)) d.doc = std::move(doc);
        } catch (const FileError& e) {
            std::fprintf(stderr, "nltconfig-cli %s: %s\n", command, e.what());
        }
        if (d.doc) {
            d.link = ApplyLineFlags(line, *d.doc);
            d.lineKey = LineKeyOf(d.doc->GetDevice(), d.link);
        }
        documents.push_back(std::move(d));
    }
    return documents;
}

void OrderedStarts::Before(const CommandDocument& document) const {
    for (const Start& s : started_) {
        if (s.lineKey.empty() || s.lineKey != document.lineKey || !s.job) continue;
        while (!s.job->Finished() && !HoldsLine(s.lineKey, s.owner) && !StopSignalled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void OrderedStarts::Started(const CommandDocument& document, std::shared_ptr<ThreadedJob> job) {
    started_.push_back({document.lineKey, document.doc->Session().Name(), std::move(job)});
}

std::string DocumentHeading(const std::string& file) { return "== " + file + " =="; }

}  // namespace nlt::cli
