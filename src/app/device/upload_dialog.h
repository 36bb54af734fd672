// The upload dialog ("Загрузка параметров в устройство"): shows how many
// parameters are to be written, starts the upload job on "Загрузить" and shows
// its progress. Closing while a job runs asks the job to stop, waits for it
// (the dialog keeps serving the job's messages meanwhile), then closes.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "jobs/poller.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSettings;

namespace nlt {

class nltConfigDoc;
class UiJobPrompt;
class UploadJob;
class UploadProgressRelay;
struct ReadBackSummary;

class dlgUploadParameters : public QDialog {
    Q_OBJECT
public:
    static QString PromptText();

    dlgUploadParameters(nltConfigDoc& doc, QSettings& settings, QWidget* parent = nullptr);
    // The document as the write journal's lines name it (its path or title).
    void SetJournalDocument(const QString& name) { m_journalDocument = name; }
    // Uploads only the writable parameters with these ids (none: all of them).
    void SetOnlyIds(std::vector<int32_t> ids) { m_onlyIds = std::move(ids); }
    ~dlgUploadParameters() override;

    // "Загрузить": starts a job unless one is running.
    void OnUpload();
    bool Running() const { return m_pThread != nullptr; }
    const std::shared_ptr<UploadJob>& Job() const { return m_pThread; }

    QProgressBar* ProgressBar() const { return m_progress; }
    QLabel* TotalLabel() const { return m_lblTotal; }
    QLabel* UploadedLabel() const { return m_lblUploaded; }
    QLabel* StatusLabel() const { return m_lblStatus; }
    // "Проверено: N из M" after the read-back, and the parameters the device
    // does not hold as written, one line each.
    QLabel* VerifiedLabel() const { return m_lblVerified; }
    QLabel* DifferencesLabel() const { return m_lblDifferences; }
    // "Только изменённые": read first and write only what the device does not
    // hold; afterwards "Без изменений: N" counts the parameters left alone.
    QCheckBox* ChangedOnlyBox() const { return m_chkChangedOnly; }
    QLabel* UnchangedLabel() const { return m_lblUnchanged; }
    QPushButton* UploadButton() const { return m_btnUpload; }
    QPushButton* CloseButton() const { return m_btnClose; }

    // Close, Esc and Enter: stop a running job and wait for it first.
    void done(int result) override;

signals:
    // The job has ended and its last report has been shown.
    void jobEnded(int exitCode);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class UploadProgressRelay;
    void OnStarted(int total, const QString& status);
    void OnUploaded(int uploaded);
    void OnStep(int position);
    void OnEnded(int exitCode, const QString& status);
    void ShowVerification(const ReadBackSummary& summary);
    // The counts before a run: the parameters to write, none written yet, and
    // nothing of an earlier run (on showing, and when a run starts).
    void ShowNewRun();
    // Asks the running job to stop and serves events until it has ended.
    void StopAndWait();

    nltConfigDoc& m_pDoc;
    QString m_journalDocument;
    QSettings& m_settings;
    QProgressBar* m_progress = nullptr;
    QLabel* m_lblTotal = nullptr;
    QLabel* m_lblUploaded = nullptr;
    QLabel* m_lblStatus = nullptr;
    QLabel* m_lblVerified = nullptr;
    QLabel* m_lblDifferences = nullptr;
    QLabel* m_lblUnchanged = nullptr;
    QCheckBox* m_chkChangedOnly = nullptr;
    std::vector<int32_t> m_onlyIds;
    QPushButton* m_btnUpload = nullptr;
    QPushButton* m_btnClose = nullptr;
    UiJobPrompt* m_prompt = nullptr;
    std::unique_ptr<UploadProgressRelay> m_relay;
    std::shared_ptr<UploadJob> m_pThread;
    bool m_closing = false;
    // The polling paused for the upload, taken up again when it ends.
    struct PausedPoll {
        PollerOptions options;
        std::vector<std::shared_ptr<PassObserver>> observers;
    };
    std::optional<PausedPoll> m_pausedPoll;
    void PausePolling();
    void ResumePolling();
};

}  // namespace nlt
