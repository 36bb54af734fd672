/*
 * Draws the document's chartSeries as Qt Charts lines. Each Line wraps one record, split into
 * QLineSeries stretches at the positions the recorder reports as breaks. A view shows either every
 * record, following those the recorder adds (followAll_), or starts with one tag. Points arrive in
 * two ways: as a copy of the record taken under the document lock (ShowRecord, Rebuild), or one at
 * a time through pointAdded (AppendPoint). A seriesThinned signal rebuilds the line from the
 * document. Extend keeps the min and max of every point drawn, FitAxes sizes the axes from them,
 * and UpdateMessage shows a centred hint until the first point. The save action writes a grabbed
 * PNG or a CSV table that joins the lines on millisecond times.
 */
#include "chart_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QSaveFile>
#include <QGraphicsSimpleTextItem>
#include <QInputDialog>
#include <QPushButton>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "chart_recorder.h"
#include "model/value_recorder.h"
#include "prompts.h"
#include "session/open_document.h"
#include "text/csv.h"
#include "text/encoding.h"

namespace nlt {

namespace {
// Names in the model are held in CP1251 and are converted to UTF-8 for Qt.
QString FromModel(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

void SetUpAxis(QValueAxis* axis, const QString& title) {
    axis->setTitleText(title);
    axis->setTickCount(6);
    axis->setMinorTickCount(4);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setGridLineVisible(true);
    axis->setGridLineColor(QColor(200, 200, 200));
    axis->setMinorGridLineVisible(true);
    axis->setMinorGridLineColor(QColor(235, 235, 235));
}

// A CSV field (text/csv.h) of a Qt text.
QString CsvField(const QString& text, QChar separator) {
    return QString::fromStdString(nlt::CsvField(text.toStdString(), separator.toLatin1()));
}

// The shortest text that reads back as `value`, with `mark` for the decimal point.
QString NumberText(double value, QChar mark) {
    // FloatingPointShortest gives the fewest digits that read back exactly: 0.1 becomes "0.1", and
    // with a comma mark it becomes "0,1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest).replace(QLatin1Char('.'), mark);
}

// Colours cycle by line count, so the seventh line reuses the first colour.
QColor LineColour(size_t n) {
    static const QColor kColours[] = {QColor(32, 96, 192), QColor(208, 64, 32),  QColor(32, 144, 64),
                                      QColor(144, 64, 176), QColor(192, 128, 0), QColor(0, 144, 160)};
    return kColours[n % std::size(kColours)];
}
}  // namespace

// The number of records is read under the lock; each ShowRecord then locks again and skips any
// record that is gone.
nltChartView::nltChartView(nltConfigDoc& doc, ChartRecorder* recorder, QWidget* parent)
    : QChartView(parent), doc_(doc), recorder_(recorder) {
    SetUp();
    size_t records = 0;
    {
        std::lock_guard lock(doc_.Mutex());
        records = doc_.chartSeries.size();
    }
    for (size_t i = 0; i < records; ++i) ShowRecord(static_cast<int>(i));
    FitAxes();
    UpdateMessage();
}

// followAll_ is false here, so records the recorder adds for other views do not appear in this
// one.
nltChartView::nltChartView(nltConfigDoc& doc, ChartRecorder& recorder, const opcTagInfo& tag, QWidget* parent)
    : QChartView(parent), doc_(doc), recorder_(&recorder), followAll_(false) {
    SetUp();
    AddParameter(tag);
    FitAxes();
    UpdateMessage();
}

void nltChartView::SetUp() {
    // setChart hands the chart to the view; the axes and the message item are parented to the
    // chart.
    auto* chart = new QChart;
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    axisX_ = new QValueAxis(chart);
    axisY_ = new QValueAxis(chart);
    SetUpAxis(axisX_, tr("Время, с"));
    SetUpAxis(axisY_, tr("Значение"));
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);

    message_ = new QGraphicsSimpleTextItem(chart);
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    message_->setFont(big);
    message_->setBrush(QColor(90, 90, 90));
    // Raised above the plot so the hint is not hidden behind grid lines.
    message_->setZValue(10);

    // Without a recorder the view is static: no add button and no live updates.
    if (recorder_) {
        addButton_ = new QPushButton(tr("Добавить параметр..."), this);
        addButton_->setObjectName(QStringLiteral("addParameter"));
        addButton_->move(8, 8);
        addButton_->adjustSize();
        connect(addButton_, &QPushButton::clicked, this, &nltChartView::ChooseParameter);
        connect(recorder_, &ChartRecorder::seriesAdded, this, [this](int series) {
            if (followAll_) ShowRecord(series);
        });
        connect(recorder_, &ChartRecorder::pointAdded, this, &nltChartView::AppendPoint);
        connect(recorder_, &ChartRecorder::seriesThinned, this, &nltChartView::Rebuild);
    }
    saveAction_ = new QAction(tr("Сохранить график..."), this);
    saveAction_->setObjectName(QStringLiteral("saveChart"));
    connect(saveAction_, &QAction::triggered, this, &nltChartView::SaveWithDialog);
    addAction(saveAction_);

    // Re-checks the hint twice a second so its text follows polling starting or stopping;
    // UpdateMessage stops the timer once data arrives.
    messageTimer_.setInterval(500);
    connect(&messageTimer_, &QTimer::timeout, this, &nltChartView::UpdateMessage);
    messageTimer_.start();
}

void nltChartView::AddParameter(const opcTagInfo& tag) {
    if (!recorder_ || tag.format == ValueFormat::Text) return;
    // Track returns the existing series for a tag already charted, and ShowRecord ignores a record
    // that is already shown, so adding a tag twice is harmless.
    ShowRecord(recorder_->Track(tag));
    FitAxes();
    UpdateMessage();
}

void nltChartView::ShowRecord(int record) {
    for (const Line& l : lines_)
        if (l.record == record) return;
    opcTagData copy;
    {
        std::lock_guard lock(doc_.Mutex());
        if (record < 0 || static_cast<size_t>(record) >= doc_.chartSeries.size()) return;
        copy = doc_.chartSeries[static_cast<size_t>(record)];
    }
    Line line;
    line.record = record;
    // The colour is chosen by the line's place in this view, not by its record index.
    line.colour = LineColour(lines_.size());
    BuildLine(line, copy);
    lines_.push_back(std::move(line));
}

// Stretches are parented to the view and attached to both shared axes, so each one is scaled like
// the rest.
QLineSeries* nltChartView::NewStretch(Line& line, const QString& title) {
    auto* s = new QLineSeries(this);
    s->setName(title);
    s->setColor(line.colour);
    chart()->addSeries(s);
    s->attachAxis(axisX_);
    s->attachAxis(axisY_);
    // One legend entry per parameter: the later stretches are not named again.
    if (!line.stretches.empty())
        for (QLegendMarker* m : chart()->legend()->markers(s)) m->setVisible(false);
    line.stretches.push_back(s);
    return s;
}

// A break creates a new stretch only when points are already pending, so a break at the first
// point makes no empty stretch. A line always has at least one stretch, even for an empty record,
// and AppendPoint relies on that.
void nltChartView::BuildLine(Line& line, const opcTagData& record) {
    const QString title = FromModel(record.name);
    const std::vector<double> breaks = recorder_ ? recorder_->Breaks(line.record) : std::vector<double>{};
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(record.points.size()));
    QLineSeries* current = NewStretch(line, title);
    for (const opcPointData& p : record.points) {
        if (!points.isEmpty() && std::binary_search(breaks.begin(), breaks.end(), p.position)) {
            current->append(points);
            points.clear();
            current = NewStretch(line, title);
        }
        points.append(QPointF(p.position, p.value));
        Extend(p.position, p.value);
    }
    current->append(points);
}

// Replaces every stretch of the line with ones built from a fresh copy. The data extents only ever
// grow and are not reset here.
void nltChartView::Rebuild(int record) {
    for (Line& line : lines_) {
        if (line.record != record) continue;
        for (QLineSeries* s : line.stretches) {
            chart()->removeSeries(s);
            delete s;
        }
        line.stretches.clear();
        opcTagData copy;
        {
            std::lock_guard lock(doc_.Mutex());
            if (static_cast<size_t>(record) >= doc_.chartSeries.size()) return;
            copy = doc_.chartSeries[static_cast<size_t>(record)];
        }
        BuildLine(line, copy);
    }
}

// Ignores records this view does not show. A stretch start on an empty last stretch reuses that
// stretch, and a new stretch takes the first stretch's name.
void nltChartView::AppendPoint(int record, double value, double position, bool startsStretch) {
    for (Line& line : lines_) {
        if (line.record != record) continue;
        QLineSeries* last = line.stretches.back();
        if (startsStretch && last->count() > 0) last = NewStretch(line, line.stretches.front()->name());
        last->append(position, value);
        Extend(position, value);
        FitAxes();
        UpdateMessage();
        return;
    }
}

void nltChartView::Extend(double position, double value) {
    // The first point seeds all four bounds, so the zero defaults never widen the range.
    if (!haveData_) {
        minX_ = maxX_ = position;
        minY_ = maxY_ = value;
        haveData_ = true;
    }
    minX_ = std::min(minX_, position);
    maxX_ = std::max(maxX_, position);
    minY_ = std::min(minY_, value);
    maxY_ = std::max(maxY_, value);
}

void nltChartView::FitAxes() {
    // Default ranges keep the axes drawable while there is nothing to show.
    if (!haveData_) {
        axisX_->setRange(0, 10);
        axisY_->setRange(0, 1);
        return;
    }
    const double spanX = maxX_ - minX_;
    // A single time gives a 10-second-wide axis instead of a zero span.
    axisX_->setRange(minX_, spanX > 0 ? maxX_ : minX_ + 10);
    axisX_->applyNiceNumbers();
    const double spanY = maxY_ - minY_;
    // The pad is 5% of the span. For a flat line it is 5% of the value, at least 1: all 200 gives
    // 190 to 210, all 0 gives -1 to 1, before rounding to nice numbers.
    const double pad = spanY > 0 ? spanY * 0.05 : std::max(1.0, std::abs(maxY_) * 0.05);
    axisY_->setRange(minY_ - pad, maxY_ + pad);
    axisY_->applyNiceNumbers();
}

QString nltChartView::Message() const { return message_->isVisible() ? message_->text() : QString(); }

// Once a point is drawn the hint goes away for good. Until then its text depends on whether the
// session is polling, and it is re-centred in the plot area on each call.
void nltChartView::UpdateMessage() {
    if (haveData_) {
        message_->setVisible(false);
        messageTimer_.stop();
        return;
    }
    const bool polling = doc_.Session().Job() == SessionJob::Polling;
    message_->setText(polling ? tr("Ожидание значений с устройства...")
                              : tr("Опрос устройства не идёт: значений для графика нет"));
    const QRectF area = chart()->plotArea();
    const QRectF text = message_->boundingRect();
    message_->setPos(area.center().x() - text.width() / 2, area.center().y() - text.height() / 2);
    message_->setVisible(true);
}

// Re-centres the hint, because the plot area moves with the window size.
void nltChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    if (!haveData_) UpdateMessage();
}

// `choices` holds pointers into the local `tags` and runs parallel to `names`. With duplicate
// names, indexOf picks the first match.
void nltChartView::ChooseParameter() {
    std::vector<opcTagInfo> tags = doc_.GetTags();
    QStringList names;
    std::vector<const opcTagInfo*> choices;
    for (const opcTagInfo& t : tags) {
        // Text has no number to plot.
        if (t.kind == kKindGroup || t.format == ValueFormat::Text) continue;
        names.append(FromModel(t.name));
        choices.push_back(&t);
    }
    if (names.isEmpty()) return;
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, tr("Добавить параметр"), tr("Параметр:"), names, 0, false, &ok);
    if (!ok) return;
    const auto at = names.indexOf(chosen);
    if (at >= 0) AddParameter(*choices[static_cast<size_t>(at)]);
}

void nltChartView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(saveAction_);
    menu.exec(event->globalPos());
}

void nltChartView::SaveWithDialog() {
    Prompts::FileDialog dialog;
    dialog.caption = tr("Сохранить график");
    dialog.initial = tr("график.png");
    dialog.filter = tr("Изображение PNG (*.png);;Таблица CSV (*.csv)");
    dialog.save = true;
    QString path = Prompts::Current().ChooseFile(this, dialog);
    if (path.isEmpty()) return;
    // The suffix is taken before .png is appended, so only a name ending in "csv" (in any case)
    // gets the table.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) path += QStringLiteral(".png");
    QString error;
    const bool saved = suffix == QStringLiteral("csv") ? SaveTable(path, &error) : SaveImage(path);
    if (!saved)
        Prompts::Current().Message(this, ApplicationTitle(),
                                   tr("Не удалось сохранить график в файл %1%2")
                                       .arg(path, error.isEmpty() ? QString() : QStringLiteral(": ") + error));
}

// grab() is not const, hence the cast. The button is shown again right after the capture.
bool nltChartView::SaveImage(const QString& path) const {
    // The picture is the chart alone, without the window's button.
    const bool button = addButton_ != nullptr && !addButton_->isHidden();
    if (button) addButton_->hide();
    const QPixmap picture = const_cast<nltChartView*>(this)->grab();
    if (button) addButton_->show();
    return !picture.isNull() && picture.save(path, "PNG");
}

bool nltChartView::SaveTable(const QString& path, QString* error) const {
    const QChar mark = QLatin1Char(UserDecimalMark());
    const QChar separator = QLatin1Char(CsvSeparatorFor(UserDecimalMark()));
    // Each line's points, keyed by their time in milliseconds (a later point
    // of the same millisecond wins).
    QStringList header{CsvField(tr("Время, с"), separator)};
    // The map keeps rows in ascending time. For example, a point at 12.3456 s is keyed as 12346 ms
    // and written as 12.346.
    std::map<long long, std::vector<std::optional<double>>> rows;
    {
        std::lock_guard lock(doc_.Mutex());
        for (size_t i = 0; i < lines_.size(); ++i) {
            const int record = lines_[i].record;
            if (record < 0 || static_cast<size_t>(record) >= doc_.chartSeries.size()) continue;
            const opcTagData& series = doc_.chartSeries[static_cast<size_t>(record)];
            header << CsvField(FromModel(series.name), separator);
            // The column is taken from the header after the name is added, so skipped records
            // leave no empty columns.
            const size_t column = static_cast<size_t>(header.size()) - 2;
            for (const opcPointData& p : series.points) {
                auto& row = rows[std::llround(p.position * 1000.0)];
                row.resize(lines_.size());
                row[column] = p.value;
            }
        }
    }
    QString text = header.join(separator) + QLatin1Char('\n');
    for (const auto& [ms, values] : rows) {
        QString line = QString::number(static_cast<double>(ms) / 1000.0, 'f', 3).replace(QLatin1Char('.'), mark);
        // Rows may be wider than the header when records were skipped; only the header's columns
        // are written, and a missing value leaves an empty field.
        for (size_t i = 0; i + 1 < static_cast<size_t>(header.size()); ++i) {
            line += separator;
            if (i < values.size() && values[i]) line += NumberText(*values[i], mark);
        }
        text += line + QLatin1Char('\n');
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace nlt
