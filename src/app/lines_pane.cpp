/*
 * Runs the "Линии" dock, a tree of lines and their devices that is rebuilt from LinesGatherer on a
 * timer. The timer runs only while the dock can be seen. Refresh keeps the user's place across
 * rebuilds: it remembers the current row's line key, document and address before the model is
 * reset, then selects the matching row again. UpdateActions enables start when some document on
 * the current line is idle and stop when some is polled. StartLine and StopLine find the documents
 * whose pointer values the line's rows carry in their document field.
 */
#include "lines_pane.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "child_frame.h"
#include "core_texts.h"
#include "device/device_read_command.h"
#include "device/ui_job_prompt.h"
#include "document.h"
#include "grid_view.h"
#include "jobs/poller.h"
#include "main_window.h"
#include "prompts.h"
#include "tab_groups.h"

namespace nlt {

namespace {

// The states that count as polled for the stop action. PortLost is among them, so a line whose
// port vanished can still be stopped. Any other state gives false.
bool Polled(LineDeviceState state) {
    switch (state) {
        case LineDeviceState::Waiting:
        case LineDeviceState::Answering:
        case LineDeviceState::Silent:
        case LineDeviceState::PortLost: return true;
        default: return false;
    }
}

// The states that count as idle for the start action. A state in neither this list nor Polled's
// enables neither action.
bool Idle(LineDeviceState state) { return state == LineDeviceState::Stopped || state == LineDeviceState::NotOpened; }

}  // namespace

// Builds the model, view and toolbar; the refresh timer stays idle until the first
// visibilityChanged reports the dock as visible.
LinesDock::LinesDock(CMainFrame& frame)
    : QDockWidget(tr("Линии"), &frame), frame_(frame), model_(new LinesModel(this)), view_(new QTreeView(this)) {
    setObjectName(QStringLiteral("Lines"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    toggleViewAction()->setText(tr("&Линии"));

    view_->setModel(model_);
    view_->setUniformRowHeights(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click activates the device's document (Activated), so it must not also fold or
    // unfold the line.
    view_->setExpandsOnDoubleClick(false);
    view_->header()->setStretchLastSection(false);
    // Columns size to their contents rather than stretching the last one, so the numeric columns
    // keep their widths as rows change.
    view_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QTreeView::customContextMenuRequested, this, &LinesDock::ShowMenu);
    connect(view_, &QTreeView::doubleClicked, this, &LinesDock::Activated);
    // New lines or devices reset the model: every line is shown open.
    connect(model_, &QAbstractItemModel::modelReset, view_, &QTreeView::expandAll);

    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    start_ = bar->addAction(tr("Начать опрос линии"));
    start_->setToolTip(tr("Начать опрос всех открытых документов этой линии, которые не опрашиваются"));
    // The line key is read when the action fires, so it is the line of the row that is current at
    // that moment.
    connect(start_, &QAction::triggered, this, [this] { StartLine(CurrentLine()); });
    stop_ = bar->addAction(tr("Остановить опрос линии"));
    stop_->setToolTip(tr("Остановить опрос всех документов этой линии"));
    connect(stop_, &QAction::triggered, this, [this] { StopLine(CurrentLine()); });
    // Kept off the toolbar; ShowMenu adds it to the context menu only for device rows.
    show_ = new QAction(tr("Перейти к документу"), this);
    connect(show_, &QAction::triggered, this, [this] { Activated(view_->currentIndex()); });

    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view_);
    setWidget(holder);
    // Moving the current row re-evaluates which actions apply; the call after it disables them for
    // the initial empty selection.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, &LinesDock::UpdateActions);
    UpdateActions();

    // The timer runs only while the dock can be seen; shown again, it shows
    // the present at once.
    timer_.setInterval(nltGridView::kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &LinesDock::Refresh);
    // seen_ mirrors the dock's visibility, and Refresh returns at once while it is false. On
    // showing, Refresh runs before the timer starts so the rows are not a whole interval old.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        seen_ = visible;
        if (!visible) {
            timer_.stop();
            return;
        }
        Refresh();
        timer_.start();
    });
}

LinesDock::~LinesDock() = default;

void LinesDock::Refresh() {
    // While hidden nothing is gathered, so the gatherer's per-device answer times and request
    // samples are not updated either.
    if (!seen_) return;
    // The current row is found again by what it shows, should the rows be made anew.
    const QModelIndex current = view_->currentIndex();
    const LineRow* line = model_->LineAt(current);
    const LineDeviceRow* device = model_->DeviceAt(current);
    const std::string key = line != nullptr ? line->key : std::string();
    const quintptr document = device != nullptr ? device->document : 0;
    const std::optional<uint8_t> address = device != nullptr ? device->address : std::nullopt;
    const bool onDevice = device != nullptr;

    // Gather is given the same now for every device, so the silence and rate columns of one
    // refresh agree.
    model_->SetLines(gatherer_.Gather(frame_.Documents(), LinesGatherer::Clock::now()));

    // The row is looked up again only when the reset left no current index; if the view kept one,
    // it is left as it is.
    if (!key.empty() && !view_->currentIndex().isValid()) {
        const QModelIndex again = onDevice ? model_->DeviceIndex(key, document, address) : model_->LineIndex(key);
        if (again.isValid())
            view_->selectionModel()->setCurrentIndex(again, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    }
    // Device states may have changed even when the selection did not, so the actions are
    // re-evaluated on every refresh.
    UpdateActions();
}

std::string LinesDock::CurrentLine() const {
    const LineRow* line = model_->LineAt(view_->currentIndex());
    return line != nullptr ? line->key : std::string();
}

// Rows with document 0 have no document to start or stop, so they never enable an action. For
// example, a line with one Stopped document and one Answering document enables both start and
// stop.
void LinesDock::UpdateActions() {
    const LineRow* line = model_->LineAt(view_->currentIndex());
    const auto any = [&](bool (*test)(LineDeviceState)) {
        return line != nullptr && std::any_of(line->devices.begin(), line->devices.end(), [&](const LineDeviceRow& d) {
                   return d.document != 0 && test(d.state);
               });
    };
    start_->setEnabled(any(&Idle));
    stop_->setEnabled(any(&Polled));
    const LineDeviceRow* device = model_->DeviceAt(view_->currentIndex());
    show_->setEnabled(device != nullptr && device->document != 0);
}

// Right-clicking empty space shows nothing. The clicked row becomes current first, so the actions
// act on it. UpdateActions is also called directly, since currentChanged does not fire when that
// row was already current.
void LinesDock::ShowMenu(const QPoint& pos) {
    const QModelIndex index = view_->indexAt(pos);
    if (!index.isValid()) return;
    view_->setCurrentIndex(index);
    UpdateActions();
    QMenu menu(this);
    menu.addAction(start_);
    menu.addAction(stop_);
    if (model_->DeviceAt(index) != nullptr) {
        menu.addSeparator();
        menu.addAction(show_);
    }
    menu.exec(view_->viewport()->mapToGlobal(pos));
}

void LinesDock::Activated(const QModelIndex& index) {
    if (const LineDeviceRow* device = model_->DeviceAt(index)) ActivateDocument(device->document);
}

// Matches the open documents by pointer value. A closed document is not found, and one with no
// windows gives false; otherwise its first window is activated.
bool LinesDock::ActivateDocument(quintptr document) {
    for (const auto& doc : frame_.Documents()) {
        if (reinterpret_cast<quintptr>(doc.get()) != document) continue;
        const std::vector<CChildFrame*> windows = frame_.WindowsOf(doc.get());
        if (windows.empty()) return false;
        frame_.Tabs()->Activate(windows.front());
        return true;
    }
    return false;
}

// The documents are taken from the rows of the last refresh, not from the sessions themselves. The
// link options are read from the settings once for the whole line. A document that already runs
// any job is skipped without counting as a refusal.
int LinesDock::StartLine(const std::string& key) {
    const QModelIndex index = model_->LineIndex(key);
    const LineRow* line = model_->LineAt(index);
    if (line == nullptr) return 0;
    std::vector<quintptr> wanted;
    for (const LineDeviceRow& d : line->devices)
        if (d.document != 0) wanted.push_back(d.document);

    QSettings settings;
    const LinkOptions link = ReadOptionsFromSettings(settings, false).link;
    int started = 0;
    QStringList refusals;
    for (const auto& document : frame_.Documents()) {
        if (std::find(wanted.begin(), wanted.end(), reinterpret_cast<quintptr>(document.get())) == wanted.end())
            continue;
        nltConfigDoc& doc = document->Doc();
        if (doc.Session().Job() != SessionJob::None) continue;
        PollerOptions options;
        options.link = link;
        options.prompt = &UiJobPrompt::Shared();
        // The journal names the document by its file path, or by its title when it has not been
        // saved.
        options.journalDocument = (document->Path().isEmpty() ? document->Title() : document->Path()).toStdString();
        QString refusal;
        try {
            SessionJob running = SessionJob::None;
            // A null result means another job holds the document; its kind, returned through
            // running, becomes the refusal text. An exception from Start also becomes a refusal,
            // so one failing document does not stop the rest of the line.
            if (PollerJob::Start(doc, options, &running) != nullptr) ++started;
            else refusal = JobRunningText(running);
        } catch (const std::exception& e) {
            refusal = QString::fromStdString(e.what());
        }
        if (!refusal.isEmpty()) refusals << QStringLiteral("%1: %2").arg(document->Title(), refusal);
    }
    // The pane and the command states are brought up to date before any refusal message is shown,
    // so the new jobs appear while the message is open.
    Refresh();
    frame_.UpdateCommands();
    if (!refusals.isEmpty())
        Prompts::Current().Message(this, ApplicationTitle(),
                                   tr("Не удалось запустить опрос устройства:\n%1").arg(refusals.join(QLatin1Char('\n'))));
    return started;
}

// Only Polling jobs are asked to stop, so an upload on the same line is left running. RequestStop
// only asks, so the count is of documents told; the pane may show them as polled until their jobs
// end.
int LinesDock::StopLine(const std::string& key) {
    const LineRow* line = model_->LineAt(model_->LineIndex(key));
    if (line == nullptr) return 0;
    std::vector<quintptr> wanted;
    for (const LineDeviceRow& d : line->devices)
        if (d.document != 0) wanted.push_back(d.document);
    int stopped = 0;
    for (const auto& document : frame_.Documents()) {
        if (std::find(wanted.begin(), wanted.end(), reinterpret_cast<quintptr>(document.get())) == wanted.end())
            continue;
        DeviceSession& session = document->Doc().Session();
        if (session.Job() != SessionJob::Polling) continue;
        session.RequestStop();
        ++stopped;
    }
    Refresh();
    frame_.UpdateCommands();
    return stopped;
}

}  // namespace nlt
