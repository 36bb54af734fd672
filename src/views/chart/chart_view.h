// The chart window: one line per charted parameter (title = the parameter's
// name, points as value over position), axes with major and minor tick marks.
// A window opened for a parameter shows that parameter; "Добавить параметр..."
// adds others. A window opened without one shows every record of the
// document's chartSeries. With a recorder it follows the points the recorder
// adds while polling runs; a stretch without readings is a gap in the line.
// While there is nothing to draw, the plot area says why. "Сохранить график..."
// (the context menu) writes the chart as a PNG picture or its lines as CSV.
#pragma once

#include <QTimer>
#include <QtCharts/QChartView>

#include <vector>

#include "model/records.h"

QT_BEGIN_NAMESPACE
class QAction;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QPushButton;
class QValueAxis;
QT_END_NAMESPACE

namespace nlt {

class ChartRecorder;
class nltConfigDoc;

class nltChartView : public QChartView {
    Q_OBJECT
public:
    // Shows every record of doc's chartSeries; recorder may be nullptr.
    nltChartView(nltConfigDoc& doc, ChartRecorder* recorder, QWidget* parent = nullptr);
    // Shows only `tag`, which the recorder charts from now on.
    nltChartView(nltConfigDoc& doc, ChartRecorder& recorder, const opcTagInfo& tag, QWidget* parent = nullptr);

    int SeriesCount() const { return static_cast<int>(lines_.size()); }
    // The first stretch of the i-th line (the one named in the legend).
    QLineSeries* Series(int i) const { return lines_.at(static_cast<size_t>(i)).stretches.front(); }
    // The stretches of the i-th line, split where readings were missing.
    const std::vector<QLineSeries*>& Stretches(int i) const { return lines_.at(static_cast<size_t>(i)).stretches; }
    QValueAxis* AxisX() const { return axisX_; }
    QValueAxis* AxisY() const { return axisY_; }
    // What the plot area says while nothing is drawn; empty when lines are drawn.
    QString Message() const;

    // Charts `tag` in this window too (the "Добавить параметр..." choice).
    void AddParameter(const opcTagInfo& tag);

    // "Сохранить график...": asks for a file; a name ending in .csv gets the
    // table, any other the picture (.png added when the name has no suffix).
    QAction* SaveAction() const { return saveAction_; }
    void SaveWithDialog();
    // The chart as it is drawn, as a PNG picture, without "Добавить параметр...".
    bool SaveImage(const QString& path) const;
    // The lines as a table: "Время, с", then a column per line named after it;
    // a row per time any line has a point, to the millisecond, its value in
    // the columns of the lines that have one there. UTF-8, separated and with
    // the decimal mark of the user's locale as in the value recordings.
    bool SaveTable(const QString& path, QString* error) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Line {
        int record = -1;  // position in the document's chartSeries
        QColor colour;
        std::vector<QLineSeries*> stretches;
    };

    void SetUp();
    void ShowRecord(int record);
    void BuildLine(Line& line, const opcTagData& record);
    QLineSeries* NewStretch(Line& line, const QString& title);
    void AppendPoint(int record, double value, double position, bool startsStretch);
    void Rebuild(int record);
    void Extend(double position, double value);
    void FitAxes();
    void UpdateMessage();
    void ChooseParameter();

    nltConfigDoc& doc_;
    ChartRecorder* recorder_ = nullptr;
    bool followAll_ = true;
    std::vector<Line> lines_;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QGraphicsSimpleTextItem* message_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QAction* saveAction_ = nullptr;
    QTimer messageTimer_;
    bool haveData_ = false;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};

}  // namespace nlt
