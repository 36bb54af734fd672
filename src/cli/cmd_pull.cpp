// nltconfig-cli pull FILE --output OUT | FILE... --output-dir DIR: one reading
// of the device each document describes, written into a copy of the document.
// Sends no write.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "device_reading.h"
#include "docio/docio.h"
#include "model/file_error.h"
#include "texts.h"

namespace nlt::cli {

namespace {

// FILE's name in --output-dir: the same name, a .scf file's as a .nlt; empty
// when it cannot name a document.
std::string OutputName(const std::string& file) {
    std::string name = FileNameOf(file);
    if (ExportKindForPath(name, true) == ExportKind::DocumentFile) return name;
    if (const size_t at = name.rfind(".scf"); at != std::string::npos) name.replace(at, 4, ".nlt");
    return ExportKindForPath(name, true) == ExportKind::DocumentFile ? name : std::string();
}

// Writes one document's reading into `copy` and saves it as `out`, or says why
// not; `file` is named before each unread parameter when there are several.
int WriteReading(const std::string& out, DocumentContent& copy, const DeviceReading& reading, bool partial,
                 const std::string& file) {
    const bool complete = reading.done && reading.Unanswered() == 0;
    PrintUnread("pull", reading, file);
    if (!reading.done) {
        std::fprintf(stderr, "nltconfig-cli pull: %s\n", PullStoppedText(out).c_str());
        return kExitFailure;
    }
    if (!complete && !partial) {
        std::fprintf(stderr, "nltconfig-cli pull: %s\n", PullUnreadText(reading.Unanswered(), out).c_str());
        return kExitFailure;
    }
    // A backup with nothing of the device in it is no backup, --partial or not.
    const bool anyRead = std::any_of(reading.reads.begin(), reading.reads.end(),
                                     [](const TagRead& r) { return r.outcome == TagReadOutcome::Read; });
    if (!anyRead && !complete) {
        std::fprintf(stderr, "nltconfig-cli pull: %s\n", PullNothingReadText(out).c_str());
        return kExitFailure;
    }
    const int read = StoreReadings(copy, reading);
    SaveDocument(out, copy);
    std::printf("%s\n", PullDoneText(read, out).c_str());
    return kExitOk;
}

int RunPull(const std::vector<std::string>& argv) {
    Args args(argv);
    const LineFlags line = TakeLineFlags(args);
    const bool partial = args.Flag("--partial");
    std::string out;
    std::string dir;
    const bool toFile = args.Option("--output", out);
    const bool toDir = args.Option("--output-dir", dir);
    const auto files = args.Positional();
    if (files.empty()) throw UsageError{UsageText(Usage::FileOrSeveral)};
    if (toFile && toDir) throw UsageError{NotBothText("--output", "--output-dir", true)};
    if (!toFile && !toDir) throw UsageError{RequiredText(files.size() == 1 ? "--output OUT" : "--output-dir DIR")};
    if (toFile && files.size() > 1) throw UsageError{UsageText(Usage::OutputOneFile)};
    if (toDir && dir.empty()) throw UsageError{UsageText(Usage::OutputDirFolder)};

    // Where each document goes: OUT, or its own name in DIR (two of one name
    // would overwrite each other).
    std::vector<std::string> outputs;
    if (toFile) {
        if (ExportKindForPath(out, true) != ExportKind::DocumentFile) throw UsageError{UsageText(Usage::OutputNlt)};
        outputs.push_back(out);
    } else {
        for (const std::string& file : files) {
            const std::string name = OutputName(file);
            if (name.empty()) throw UsageError{OutputDirNameText(file)};
            const std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
            if (std::find(outputs.begin(), outputs.end(), path) != outputs.end())
                throw UsageError{TwoDocumentsText(path)};
            outputs.push_back(path);
        }
        // A folder not there yet is made once there is something to write into it.
        std::error_code error;
        if (std::filesystem::exists(dir, error) && !std::filesystem::is_directory(dir, error)) {
            std::fprintf(stderr, "nltconfig-cli pull: %s\n", NotAFolderText(dir).c_str());
            return kExitFailure;
        }
    }

    std::vector<CommandDocument> documents = LoadDocuments("pull", files, line);
    if (files.size() == 1 && !documents[0].doc) return kExitFailure;
    // The copy written out is FILE as it stands: the line flags reach the device
    // only, not the file.
    std::vector<std::unique_ptr<DocumentContent>> copies(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!documents[i].doc) continue;
        copies[i] = std::make_unique<DocumentContent>();
        LoadDocument(files[i], *copies[i]);
    }
    const std::vector<DocumentReading> readings = ReadDevices("pull", documents, line, false);
    const bool anyRead = std::any_of(readings.begin(), readings.end(), [](const DocumentReading& r) { return r.reading; });
    if (toDir && anyRead) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) {
            std::fprintf(stderr, "nltconfig-cli pull: %s\n", FolderNotMadeText(dir, error.message()).c_str());
            return kExitFailure;
        }
    }

    // Each written or refused on its own; the exit code is the worst of them.
    int code = kExitOk;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!readings[i].reading) {
            code = kExitFailure;
            continue;
        }
        try {
            code = std::max(code, WriteReading(outputs[i], *copies[i], *readings[i].reading, partial,
                                               files.size() > 1 ? files[i] : std::string()));
        } catch (const FileError& e) {
            if (files.size() == 1) throw;
            std::fprintf(stderr, "nltconfig-cli pull: %s\n", e.what());
            code = kExitFailure;
        }
    }
    return code;
}

}  // namespace

const Command& PullCommand() {
    static const Command command{
        "pull",
        "pull FILE --output OUT.nlt | FILE... --output-dir DIR [--port COMn|PATH | --host HOST[:PORT]] [line flags] "
        "[--partial]",
        "Reads every parameter of the document from the device once and writes OUT: FILE\n"
        "with the values the device holds (a backup to upload later). When any parameter\n"
        "could not be read it writes nothing and lists them, each with the reason;\n"
        "--partial writes OUT anyway, with those parameters as FILE has them, unless\n"
        "none was read at all. Line flags reach the device only; OUT keeps FILE's\n"
        "settings.\n\n"
        "Several documents are read at once (as poll takes them) and each is written to\n"
        "DIR under its own file name (a .scf file's as .nlt), or not, on its own.\n\n" +
            std::string(kLineFlagsHelp) +
            "  --output OUT.nlt     the document to write (one FILE)\n"
            "  --output-dir DIR     the folder to write each document to, under its name (made if missing)\n"
            "  --partial            write OUT even when some parameters could not be read (not\n"
            "                       when none could)\n\n"
            "Exit codes: 0 written, 1 not written (a parameter unread, the port, the file), 2 usage;\n"
            "with several documents 1 when any was not written.",
        RunPull,
    };
    return command;
}

}  // namespace nlt::cli
