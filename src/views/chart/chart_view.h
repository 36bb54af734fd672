// The chart window of a document: one line series per record of the
// document's chartSeries (title = the record's name, points as value over
// position), axes with major and minor tick marks. With a recorder it follows
// the points the recorder adds while polling runs.
#pragma once

#include <QtCharts/QChartView>

#include <vector>

QT_BEGIN_NAMESPACE
class QLineSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace nlt {

class ChartRecorder;
class nltConfigDoc;

class nltChartView : public QChartView {
    Q_OBJECT
public:
    // Builds the chart from doc's chartSeries; recorder may be nullptr.
    nltChartView(nltConfigDoc& doc, ChartRecorder* recorder, QWidget* parent = nullptr);

    int SeriesCount() const { return static_cast<int>(series_.size()); }
    QLineSeries* Series(int i) const { return series_.at(static_cast<size_t>(i)); }
    QValueAxis* AxisX() const { return axisX_; }
    QValueAxis* AxisY() const { return axisY_; }

private:
    void AddSeries(const QString& title);
    void AppendPoint(int series, double value, double position);
    void FitAxes();

    nltConfigDoc& doc_;
    std::vector<QLineSeries*> series_;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    bool haveData_ = false;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};

}  // namespace nlt
