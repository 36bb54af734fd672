#include "chart_view.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <mutex>

#include "chart_recorder.h"
#include "model/document.h"
#include "text/encoding.h"

namespace nlt {

namespace {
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
}  // namespace

nltChartView::nltChartView(nltConfigDoc& doc, ChartRecorder* recorder, QWidget* parent)
    : QChartView(parent), doc_(doc) {
    auto* chart = new QChart;
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    axisX_ = new QValueAxis(chart);
    axisY_ = new QValueAxis(chart);
    SetUpAxis(axisX_, QStringLiteral("Время, с"));
    SetUpAxis(axisY_, QStringLiteral("Значение"));
    chart->addAxis(axisX_, Qt::AlignBottom);
    chart->addAxis(axisY_, Qt::AlignLeft);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);

    std::vector<opcTagData> records;
    {
        std::lock_guard lock(doc_.Mutex());
        records = doc_.chartSeries;
    }
    for (const opcTagData& record : records) {
        AddSeries(FromModel(record.name));
        QLineSeries* s = series_.back();
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(record.points.size()));
        for (const opcPointData& p : record.points) {
            points.append(QPointF(p.position, p.value));
            if (!haveData_) {
                minX_ = maxX_ = p.position;
                minY_ = maxY_ = p.value;
                haveData_ = true;
            }
            minX_ = std::min(minX_, p.position);
            maxX_ = std::max(maxX_, p.position);
            minY_ = std::min(minY_, p.value);
            maxY_ = std::max(maxY_, p.value);
        }
        s->append(points);
    }
    FitAxes();

    if (recorder) {
        connect(recorder, &ChartRecorder::seriesAdded, this, [this](int series) {
            std::string name;
            {
                std::lock_guard lock(doc_.Mutex());
                if (series < 0 || static_cast<size_t>(series) >= doc_.chartSeries.size()) return;
                name = doc_.chartSeries[static_cast<size_t>(series)].name;
            }
            while (static_cast<int>(series_.size()) <= series) AddSeries(FromModel(name));
        });
        connect(recorder, &ChartRecorder::pointAdded, this, &nltChartView::AppendPoint);
    }
}

void nltChartView::AddSeries(const QString& title) {
    auto* s = new QLineSeries(this);
    s->setName(title);
    chart()->addSeries(s);
    s->attachAxis(axisX_);
    s->attachAxis(axisY_);
    series_.push_back(s);
}

void nltChartView::AppendPoint(int series, double value, double position) {
    if (series < 0 || static_cast<size_t>(series) >= series_.size()) return;
    series_[static_cast<size_t>(series)]->append(position, value);
    if (!haveData_) {
        minX_ = maxX_ = position;
        minY_ = maxY_ = value;
        haveData_ = true;
    }
    minX_ = std::min(minX_, position);
    maxX_ = std::max(maxX_, position);
    minY_ = std::min(minY_, value);
    maxY_ = std::max(maxY_, value);
    FitAxes();
}

void nltChartView::FitAxes() {
    if (!haveData_) {
        axisX_->setRange(0, 10);
        axisY_->setRange(0, 1);
        return;
    }
    const double spanX = maxX_ - minX_;
    axisX_->setRange(minX_, spanX > 0 ? maxX_ : minX_ + 10);
    axisX_->applyNiceNumbers();
    const double spanY = maxY_ - minY_;
    const double pad = spanY > 0 ? spanY * 0.05 : std::max(1.0, std::abs(maxY_) * 0.05);
    axisY_->setRange(minY_ - pad, maxY_ + pad);
    axisY_->applyNiceNumbers();
}

}  // namespace nlt
