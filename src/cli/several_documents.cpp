/*
 * Loads several documents, each with the same line flags applied, and before their jobs start
 * opens once each serial line that more than one document names, keeping it open until the holder
 * is destroyed.
 */
#include "several_documents.h"

#include <algorithm>
#include <cstdio>

#include "link/shared_line.h"
#include "model/file_error.h"

namespace nlt::cli {

// A file that cannot be read still gets an entry, with no document, so the list keeps the command
// line's order. A UsageError from ApplyLineFlags is not caught and ends the whole load.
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

// Only serial line keys are held, each once. A key is held only when a later loaded document
// shares it. The first document's options are used, with its session name (its file path) as owner
// and no trace tap. A line that fails to open is not held.
SharedSerialLines::SharedSerialLines(const std::vector<const CommandDocument*>& documents) {
    std::vector<std::string> seen;
    for (size_t i = 0; i < documents.size(); ++i) {
        const CommandDocument& first = *documents[i];
        if (!first.doc || first.lineKey.rfind("serial:", 0) != 0) continue;
        if (std::find(seen.begin(), seen.end(), first.lineKey) != seen.end()) continue;
        seen.push_back(first.lineKey);
        const bool shared = std::any_of(documents.begin() + static_cast<long>(i) + 1, documents.end(),
                                        [&](const CommandDocument* d) { return d->doc && d->lineKey == first.lineKey; });
        if (!shared) continue;
        LinkOptions options = first.link;
        options.owner = first.doc->Session().Name();
        options.tap.reset();
        std::unique_ptr<Link> hold = ShareLine(first.doc->GetDevice(), options);
        if (hold->Open() == LinkError::None) held_.push_back(std::move(hold));
    }
}

// Closes every line opened in the constructor.
SharedSerialLines::~SharedSerialLines() {
    for (auto& hold : held_) hold->Close();
}

std::string DocumentHeading(const std::string& file) { return "== " + file + " =="; }

}  // namespace nlt::cli
