/*
 * Frames from a shared TrafficLog are shown on two pages: a frame list backed by TrafficModel and
 * a statistics table with one row for the line and one for each device. A timer calls Tick every
 * kTickMs, and so does becoming visible. While the dock is visible, Pull appends at most kBatch
 * frames numbered after taken_, and the statistics are rebuilt only while their page is shown.
 * Follow switches to another log and starts over. Pause, Clear and the errors-only filter act on
 * the model and the log. Copy and save render rows through TrafficText or TrafficModel::CsvLine.
 */
#include "traffic_pane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core_texts.h"
#include "model/atomic_file.h"
#include "model/file_error.h"
#include "prompts.h"

namespace nlt {

namespace {

// The statistics table's columns.
enum StatColumn {
    // The order must match the header labels and the cell calls in RefreshStatistics. StatColumns,
    // the last enumerator, gives the column count, 11.
    StatRequests,
    StatGood,
    StatTimeouts,
    StatCrc,
    StatExceptions,
    StatMismatches,
    StatLast,
    StatMin,
    StatMean,
    StatMax,
    StatP95,
    StatColumns
};

}  // namespace

// ---------------------------------------------------------------- dock

TrafficDock::TrafficDock(QWidget* parent)
    : QDockWidget(tr("Обмен"), parent),
      model_(new TrafficModel(TrafficLog::kDefaultCapacity, this)),
      pages_(new QTabWidget(this)),
      view_(new QTableView(this)),
      stats_(new QTableWidget(this)),
      errorsOnly_(new QCheckBox(tr("Только ошибки"), this)) {
    // The object name lets a main window save and restore this dock's place in its state.
    setObjectName(QStringLiteral("Traffic"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    // The frames: rows of one height, so a batch costs the same with 100,000
    // rows held as with 20.
    view_->setModel(model_);
    view_->verticalHeader()->hide();
    // A fixed row height of font height plus 2 px means the view never measures its rows.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 2);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Widths are measured on sample text. The bytes column fits 24 groups of two hex digits and a
    // space.
    view_->setColumnWidth(TrafficModel::ColTime,
                          view_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.0000")));
    view_->setColumnWidth(TrafficModel::ColDirection,
                          view_->fontMetrics().horizontalAdvance(tr("Напр.") + QStringLiteral("WW")));
    view_->setColumnWidth(TrafficModel::ColBytes, view_->fontMetrics().horizontalAdvance(QStringLiteral("00 ")) * 24);
    view_->setShowGrid(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pause_ = bar->addAction(tr("Пауза"));
    pause_->setCheckable(true);
    pause_->setToolTip(tr("Не добавлять новые кадры (запись в журнал обмена продолжается)"));
    // SetPaused checks the button first, so setting it from code and toggling it by hand lead to
    // the same state.
    connect(pause_, &QAction::toggled, this, &TrafficDock::SetPaused);
    QAction* clear = bar->addAction(tr("Очистить"));
    connect(clear, &QAction::triggered, this, &TrafficDock::Clear);
    bar->addSeparator();
    bar->addWidget(errorsOnly_);
    connect(errorsOnly_, &QCheckBox::toggled, this, &TrafficDock::SetErrorsOnly);
    bar->addSeparator();
    // Ctrl+C in the list is taken by the list itself (see eventFilter), before
    // any window-wide key, as a text box would.
    QAction* copy = bar->addAction(tr("Копировать"));
    copy->setToolTip(tr("Копировать выделенные строки (%1)")
                         .arg(QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)));
    connect(copy, &QAction::triggered, this, &TrafficDock::CopySelection);
    // The action is added to the view so it shows in the view's context menu (ActionsContextMenu
    // below). The filter makes Ctrl+C copy there.
    view_->addAction(copy);
    view_->installEventFilter(this);
    QAction* save = bar->addAction(tr("Сохранить как..."));
    save->setIconText(save->text());  // a tool button would drop the dots
    connect(save, &QAction::triggered, this, &TrafficDock::SaveAs);
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* framesPage = new QWidget(this);
    auto* framesLayout = new QVBoxLayout(framesPage);
    framesLayout->setContentsMargins(1, 1, 1, 1);
    framesLayout->setSpacing(0);
    framesLayout->addWidget(bar);
    framesLayout->addWidget(view_);
    pages_->addTab(framesPage, tr("Кадры"));

    // The statistics: the line, then each device address.
    stats_->setColumnCount(StatColumns);
    stats_->setHorizontalHeaderLabels({tr("Запросов"), tr("Ответов"),
                                       tr("Без ответа"), tr("Ошибок CRC"),
                                       tr("Исключений"), tr("Не тот ответ"),
                                       tr("Последнее, мс"), tr("Мин., мс"),
                                       tr("Среднее, мс"), tr("Макс., мс"),
                                       tr("95%, мс")});
    stats_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stats_->setSelectionBehavior(QAbstractItemView::SelectRows);
    stats_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    stats_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    reset_ = new QPushButton(tr("Сбросить"), this);
    reset_->setToolTip(tr("Начать статистику обмена заново"));
    connect(reset_, &QPushButton::clicked, this, &TrafficDock::ResetStatistics);
    auto* statsPage = new QWidget(this);
    auto* statsLayout = new QVBoxLayout(statsPage);
    statsLayout->setContentsMargins(1, 1, 1, 1);
    auto* statsButtons = new QHBoxLayout;
    statsButtons->addWidget(reset_);
    statsButtons->addStretch(1);
    statsLayout->addLayout(statsButtons);
    statsLayout->addWidget(stats_);
    pages_->addTab(statsPage, tr("Статистика"));
    // Switching to the statistics page fills it at once instead of waiting for the next tick.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { RefreshStatistics(); });

    setWidget(pages_);
    // With no log yet, this disables Reset and leaves the table empty.
    RefreshStatistics();

    // Shown again (its tab chosen, the dock reopened): what came meanwhile at once.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) Tick();
    });
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TrafficDock::Tick);
    timer_.start();
}

TrafficDock::~TrafficDock() = default;

void TrafficDock::Follow(std::shared_ptr<TrafficLog> log) {
    // The same log keeps the rows already shown. A different one restarts at taken_ 0, so Pull
    // begins with the oldest frames the log still holds, within the view's MaxFrames.
    if (log == log_) return;
    log_ = std::move(log);
    taken_ = 0;
    model_->Clear();
    RefreshStatistics();
    // A hidden dock waits for Tick or for becoming visible.
    if (isVisible()) Pull();
}

bool TrafficDock::eventFilter(QObject* watched, QEvent* event) {
    // Accepting ShortcutOverride keeps a window-wide shortcut from taking Ctrl+C. Copying happens
    // only on the KeyPress that follows, so each key press copies once.
    if (watched == view_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            event->accept();
            if (event->type() == QEvent::KeyPress) CopySelection();
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void TrafficDock::Tick() {
    // Nothing is taken or drawn while nobody can see it; the log keeps the frames.
    if (!isVisible()) return;
    Pull();
    // Index 1 is the statistics page, the second one added.
    if (pages_->currentIndex() == 1) RefreshStatistics();
}

void TrafficDock::Pull() {
    if (!log_ || Paused()) return;
    // More than the view keeps has come since the last batch: only the newest count.
    const uint64_t last = log_->LastNumber();
    // Example: if MaxFrames were 1000, with taken_ 100 and last 5000 the gap is 4900, so taken_
    // becomes 4000 and the pull starts at frame 4001.
    if (last > taken_ && last - taken_ > model_->MaxFrames()) taken_ = last - model_->MaxFrames();
    // At most kBatch frames come per call, and the rest follow on later ticks.
    std::vector<TrafficFrame> frames = log_->FramesAfter(taken_, kBatch);
    if (frames.empty()) return;
    // Frames arrive in number order, so the last one's number marks what has been taken.
    taken_ = frames.back().number;
    QScrollBar* scroll = view_->verticalScrollBar();
    // Whether the view sits at the bottom is read before Append, because Append raises the scroll
    // bar's maximum.
    const bool following = scroll->value() >= scroll->maximum();
    model_->Append(frames);
    // The newest row stays in view unless the user has scrolled back to read.
    if (following) view_->scrollToBottom();
}

void TrafficDock::SetPaused(bool paused) {
    if (pause_->isChecked() != paused) pause_->setChecked(paused);
    // On resume, frames that came during the pause are pulled at once.
    if (!paused && isVisible()) Pull();
}

bool TrafficDock::Paused() const { return pause_->isChecked(); }

void TrafficDock::Clear() {
    if (log_) {
        // What comes after this point is shown; what came before goes.
        taken_ = std::max(taken_, log_->LastNumber());
        log_->ClearFrames();
    }
    model_->Clear();
}

void TrafficDock::SetErrorsOnly(bool errorsOnly) {
    if (errorsOnly_->isChecked() != errorsOnly) errorsOnly_->setChecked(errorsOnly);
    model_->SetErrorsOnly(errorsOnly);
    // After the filter changes, the view jumps to the newest rows.
    view_->scrollToBottom();
}

QString TrafficDock::SelectedText() const {
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    // Rows are sorted so the copied text is in row order, whatever order they were selected in.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& index : rows)
        text += QString::fromStdString(TrafficText(model_->FrameAt(index.row()))) + QLatin1Char('\n');
    return text;
}

void TrafficDock::CopySelection() const {
    const QString text = SelectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool TrafficDock::SaveAs() {
    Prompts::FileDialog dialog;
    dialog.caption = tr("Сохранить как");
    dialog.initial = tr("обмен.csv");
    dialog.filter = tr("CSV (*.csv);;Текст (*.txt);;Все файлы (*)");
    dialog.save = true;
    const QString path = Prompts::Current().ChooseFile(this, dialog);
    // An empty path means the dialog was cancelled: false, with no message.
    if (path.isEmpty()) return false;
    QString error;
    if (SaveTo(path, &error)) return true;
    Prompts::Current().Message(this, ApplicationTitle(), error);
    return false;
}

bool TrafficDock::SaveTo(const QString& path, QString* error) const {
    // A csv suffix in any letter case gets a header line and CsvLine rows; any other name gets
    // TrafficText lines.
    const bool csv = QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
    std::string text;
    if (csv) text = "time;direction;bytes;meaning\n";
    for (int row = 0; row < model_->rowCount(); ++row) {
        const TrafficFrame& frame = model_->FrameAt(row);
        text += csv ? TrafficModel::CsvLine(frame) : TrafficText(frame) + '\n';
    }
    // The path is turned into the local file-name bytes for the file call.
    const std::string file = QFile::encodeName(path).toStdString();
    try {
        WriteTextAtomically(file, text);
        return true;
    } catch (const FileError& e) {
        if (error != nullptr)
            *error = tr("Не удалось сохранить файл \"%1\".\n%2").arg(path, FileProblemMessage(e));
    } catch (const std::exception& e) {
        if (error != nullptr)
            *error = tr("Не удалось сохранить файл \"%1\".\n%2").arg(path, QString::fromUtf8(e.what()));
    }
    return false;
}

void TrafficDock::ResetStatistics() {
    // Without a log, Reset only refreshes the table.
    if (log_) log_->ResetStatistics();
    RefreshStatistics();
}

void TrafficDock::RefreshStatistics() {
    reset_->setEnabled(log_ != nullptr);
    // With no log, the statistics are empty and the row count is 0.
    const TrafficStatistics all = log_ ? log_->Statistics() : TrafficStatistics{};
    const int rows = log_ ? 1 + static_cast<int>(all.devices.size()) : 0;
    // Rows are resized only on a change, and cell rewrites text and tips only when they differ, so
    // a tick with nothing new leaves the items untouched.
    if (stats_->rowCount() != rows) stats_->setRowCount(rows);
    auto cell = [this](int row, int column, const QString& text, const QString& tip = {}) {
        QTableWidgetItem* item = stats_->item(row, column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            stats_->setItem(row, column, item);
        }
        if (item->text() != text) item->setText(text);
        if (item->toolTip() != tip) item->setToolTip(tip);
    };
    // Row 0 holds the line totals; rows from 1 on follow all.devices in its own order.
    auto fill = [&](int row, const QString& name, const ExchangeStatistics& s) {
        QTableWidgetItem* header = stats_->verticalHeaderItem(row);
        if (header == nullptr || header->text() != name) stats_->setVerticalHeaderItem(row, new QTableWidgetItem(name));
        cell(row, StatRequests, QString::number(s.requests));
        cell(row, StatGood, QString::number(s.good));
        cell(row, StatTimeouts, QString::number(s.timeouts));
        cell(row, StatCrc, QString::number(s.crcErrors));
        QStringList codes;
        for (const auto& [code, count] : s.exceptions)
            codes << tr("Код %1: %2").arg(code, 2, 16, QLatin1Char('0')).arg(count);
        cell(row, StatExceptions, QString::number(s.ExceptionCount()), codes.join(QLatin1Char('\n')));
        cell(row, StatMismatches, QString::number(s.mismatches));
        // With no timed exchange yet, the time columns show a dash instead of numbers.
        const bool timed = s.timed > 0;
        const QString none = QStringLiteral("—");
        cell(row, StatLast, timed ? TrafficModel::MillisecondsText(s.lastMs) : none);
        cell(row, StatMin, timed ? TrafficModel::MillisecondsText(s.minMs) : none);
        cell(row, StatMean, timed ? TrafficModel::MillisecondsText(s.meanMs) : none);
        cell(row, StatMax, timed ? TrafficModel::MillisecondsText(s.maxMs) : none);
        cell(row, StatP95, timed ? TrafficModel::MillisecondsText(s.p95Ms) : none);
    };
    // Nothing is filled when there is no log.
    if (rows == 0) return;
    fill(0, tr("Линия"), all.line);
    int row = 1;
    for (const auto& [address, s] : all.devices) fill(row++, tr("Устройство %1").arg(address), s);
}

}  // namespace nlt
