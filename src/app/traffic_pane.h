// The traffic dock "Обмен": the frames the active document's jobs send and
// receive, decoded, and the statistics of the exchange per device and for the
// line. The frames come from the document's traffic log, taken on a timer in
// batches while the dock is shown, so a busy line costs the user interface one
// batch a tick however many frames come; nothing is pushed to the view per
// frame. Both the log and the view keep a bounded number of frames.
#pragma once

#include <QDockWidget>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/traffic.h"
#include "traffic_model.h"

class QAction;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace nlt {

class TrafficDock : public QDockWidget {
    Q_OBJECT

public:
    // Frames taken from the log in one tick at most, and the tick.
    static constexpr size_t kBatch = 5000;
    static constexpr int kTickMs = 150;

    explicit TrafficDock(QWidget* parent = nullptr);
    ~TrafficDock() override;

    // The log shown (nullptr: none). Another log starts the view afresh from
    // the frames still in its ring.
    void Follow(std::shared_ptr<TrafficLog> log);
    const std::shared_ptr<TrafficLog>& Log() const { return log_; }

    // Takes the next batch of frames from the log now (nothing while paused).
    void Pull();
    void RefreshStatistics();

    // Pause: no new rows are taken; the log goes on recording and the rows
    // that came meanwhile are taken after the pause.
    void SetPaused(bool paused);
    bool Paused() const;
    // Empties the log's ring and the view.
    void Clear();
    void SetErrorsOnly(bool errorsOnly);
    // The selected rows shown, as text lines, oldest first.
    QString SelectedText() const;
    void CopySelection() const;
    // "Сохранить как...": asks for a file and writes the rows shown; a message
    // on failure. False when cancelled or failed.
    bool SaveAs();
    // The rows shown into `path`: CSV for a ".csv" name, else text lines.
    bool SaveTo(const QString& path, QString* error) const;
    void ResetStatistics();

    TrafficModel* Model() const { return model_; }
    QTableView* View() const { return view_; }
    QTableWidget* StatisticsTable() const { return stats_; }
    QTabWidget* Pages() const { return pages_; }
    QCheckBox* ErrorsOnlyBox() const { return errorsOnly_; }
    QAction* PauseAction() const { return pause_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Tick();

    TrafficModel* model_;
    QTabWidget* pages_;
    QTableView* view_;
    QTableWidget* stats_;
    QCheckBox* errorsOnly_;
    QAction* pause_;
    QPushButton* reset_;
    QTimer timer_;
    std::shared_ptr<TrafficLog> log_;
    uint64_t taken_ = 0;  // number of the last frame taken from the log
};

}  // namespace nlt
