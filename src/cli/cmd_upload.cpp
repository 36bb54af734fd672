// nltconfig-cli upload FILE (--port | --host) ...: writes every writable parameter of a
// document to the device, with a progress bar and the upload's two questions.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "journal_flags.h"
#include "line_options.h"
#include "texts.h"
#include "jobs/upload.h"

namespace nlt::cli {

namespace {

// Questions go to the main thread, which answers them from the flags or asks
// on the terminal; the job only waits, so Ctrl+C can still stop it.
class MainThreadPrompt final : public JobPrompt {
public:
    // Called from the job's thread. A question not yet taken is replaced by the new one.
    void Ask(std::shared_ptr<JobQuestion> question) override {
        std::lock_guard lock(mutex_);
        pending_ = std::move(question);
    }
    // The moved-from member is left empty, so each question is handed out once.
    std::shared_ptr<JobQuestion> Take() {
        std::lock_guard lock(mutex_);
        return std::move(pending_);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<JobQuestion> pending_;
};

// Written by the job's thread and read by the main loop, hence atomics. A total of -1 means
// Started has not run yet, and the end stays PortFailed until Ended reports one.
class Progress final : public UploadProgress {
public:
    void Started(int total) override { total_ = total; }
    // Per-parameter reports are ignored; the bar follows Step alone.
    void Uploaded(int) override {}
    void Step(int position) override { position_ = position; }
    void Ended(UploadEnd end, int, int) override { end_ = end; }
    int Total() const { return total_; }
    int Position() const { return position_; }
    UploadEnd End() const { return end_; }

private:
    std::atomic<int> total_{-1};
    std::atomic<int> position_{0};
    std::atomic<UploadEnd> end_{UploadEnd::PortFailed};
};

void DrawBar(int position, int total) {
    constexpr int kWidth = 40;
    // For example, position 15 of 60 gives 10 '#' and 30 '.'. A total of 0 draws a full bar.
    const int filled = total > 0 ? position * kWidth / total : kWidth;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    // The leading "\r" redraws over the same terminal line.
    std::fprintf(stderr, "\r[%s] %d/%d", bar.c_str(), position, total);
    std::fflush(stderr);
}

// Asks on the terminal; anything but y/yes (or д/да) is No. Ctrl+C is No too.
bool AskTerminal(const std::string& text) {
    std::fprintf(stderr, "\n%s [y/N] ", text.c_str());
    std::fflush(stderr);
    char buffer[64];
    // End of input or a read error counts as No. clearerr lets a later question read stdin again.
    if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) {
        std::clearerr(stdin);
        return false;
    }
    std::string a(buffer);
    while (!a.empty() && (a.back() == '\n' || a.back() == '\r' || a.back() == ' ')) a.pop_back();
    return a == "y" || a == "Y" || a == "yes" || a == "Yes" || a == "д" || a == "Д" || a == "да" || a == "Да";
}

int RunUpload(const std::vector<std::string>& argv) {
    Args args(argv);
    LineFlags line = TakeLineFlags(args);
    const bool yes = args.Flag("--yes");
    const bool no = args.Flag("--no");
    const bool verify = !args.Flag("--no-verify");
    const bool changed = args.Flag("--changed");
    if (yes && no) throw UsageError{NotBothText("--yes", "--no", false)};
    std::string retriesText;
    const bool retriesGiven = args.Option("--retries", retriesText);
    // --retries only limits --yes, so it is rejected without it.
    if (retriesGiven && !yes) throw UsageError{GoesWithText("--retries", "--yes")};
    // At most 1000 retries, and 3 by default.
    const long retries = retriesGiven ? ParseInteger("--retries", retriesText, 0, 1000) : 3;
    TakeJournalFlags(args);
    // Read last, after every flag has been taken, and exactly one FILE is required.
    const auto files = args.Positional();
    if (files.size() != 1) throw UsageError{UsageText(Usage::OneFile)};

    nltConfigDoc doc;
    if (!LoadDocumentFor("upload", files[0], doc)) return kExitFailure;
    MainThreadPrompt prompt;
    Progress progress;
    UploadOptions options;
    options.link = ApplyLineFlags(line, doc);
    options.journalDocument = files[0];
    options.prompt = &prompt;
    options.progress = &progress;
    options.verify = verify;
    options.changedOnly = changed;

    // The bar is drawn only when stderr is a terminal.
    const bool bar = ::isatty(STDERR_FILENO) == 1;
    // Asking on the terminal needs stdin to be one and neither --yes nor --no; otherwise answers
    // come from the flags, and No by default.
    const bool canAsk = !yes && !no && ::isatty(STDIN_FILENO) == 1;
    // Set up before the job starts, so a signal from then on is seen by the loop below.
    CatchStopSignals();
    auto job = UploadJob::Start(doc, options);
    int drawn = -1;
    // --yes answers Yes only so often for one parameter, so a device that never
    // answers cannot keep a scripted upload going for ever.
    std::map<int, long> yesGiven;
    while (!job->Finished()) {
        // The stop request is repeated on every pass while a signal is pending.
        if (StopSignalled()) doc.Session().RequestStop();
        if (auto q = prompt.Take()) {
            // Counted per subject with a post-increment. With retries 3, the first three questions
            // about one parameter get Yes and the fourth gets No.
            bool answer = yes && yesGiven[q->subject()]++ < retries;
            // A terminal answer replaces the flag's answer.
            if (canAsk && !StopSignalled()) answer = AskTerminal(JobQuestionText(q->kind()));
            // After a stop signal every answer is No, even one typed at the terminal.
            if (StopSignalled()) answer = false;
            q->Answer(answer);
            // Forces a redraw, since the question text has moved the cursor off the bar.
            drawn = -1;
        }
        // Redrawn only when the position changes; the loop polls every 10 ms.
        if (bar && progress.Total() >= 0 && progress.Position() != drawn) {
            drawn = progress.Position();
            DrawBar(drawn, progress.Total());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Waits for the session to stop before the job's results are read.
    doc.Session().StopAndWait();
    // A final redraw shows the last position, and the newline ends the bar's line.
    if (bar && drawn >= 0) {
        DrawBar(progress.Position(), progress.Total());
        std::fputc('\n', stderr);
    }
    // A link error is reported through PortFailure instead of the upload summary.
    if (job->Error() != LinkError::None) return PortFailure("upload", files[0], LinkTarget(line, doc), job->Error());

    const UploadResult result = job->Result();
    std::printf("%s (%d/%d)\n", UploadEndText(progress.End()), result.uploaded, result.total);
    if (changed) std::printf("%s\n", UnchangedText(result.unchanged).c_str());
    const ReadBackSummary check = job->Verification();
    if (check.done) std::printf("%s\n", VerifiedText(check.verified, check.checked).c_str());
    for (const ReadBack& r : check.problems)
        std::printf("%d (%s): %s\n", r.id, r.name.c_str(), ReadBackProblemText(r).c_str());
    // Exits 0 only when the upload ended as Done.
    return progress.End() == UploadEnd::Done ? kExitOk : kExitFailure;
}

}  // namespace

const Command& UploadCommand() {
    // Built once, on first use, and shared by every caller.
    static const Command command{
        "upload",
        "upload FILE [--port COMn|PATH | --host HOST[:PORT]] [--yes [--retries N] | --no] [--changed] [--no-verify] "
        "[line flags]",
        "Writes every writable parameter of the document to the device, one after\n"
        "another: the register value the document holds (what the grid shows), in the\n"
        "layout of the parameter's write function. After the fourth failure in a row\n"
        "of one parameter it asks whether to try again: on the terminal, or answered\n"
        "by --yes / --no (without a terminal and without a flag the answer is No).\n"
        "Then it reads back every parameter it wrote and prints those the device does\n"
        "not hold as written (compared on the parameter's own bits).\n\n" +
            std::string(kLineFlagsHelp) + kJournalFlagsHelp +
            "  --yes                answer Yes to the retry questions, at most N times for\n"
            "                       one parameter (--retries N, 3 unless given); then No\n"
            "  --no                 answer No to every retry question\n"
            "  --changed            read the writable parameters first and write only those\n"
            "                       whose value on the device differs from the document's\n"
            "  --no-verify          skip the read-back\n\n"
            "Exit codes: 0 every parameter written (and read back as written), 1 otherwise,\n"
            "2 usage.",
        RunUpload,
    };
    return command;
}

}  // namespace nlt::cli
