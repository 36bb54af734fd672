// The model of the "Линии" pane: one parent row per line (a serial port or a
// network gateway), one child row per device on it (a document and one of its
// device addresses). It holds plain rows the application gathers from the
// sessions, the lines in use and the traffic logs; SetLines puts new rows in,
// updating the cells in place while the lines and devices stay the same, so
// a view keeps its selection and expanded rows, and resetting only when they
// change.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nlt {

// What a device on a line is doing, as the pane words it.
enum class LineDeviceState {
    Waiting,    // polled, no answer yet
    Answering,  // polled, answers
    Silent,     // polled, no answer for silentSeconds
    PortLost,   // polled, the line went away
    NotOpened,  // the last poll could not open the line (cause says why)
    Stopped,    // not polled
    Uploading,  // another job of the document holds the line
    Reading,
    Writing,
    OtherJob,   // a job of no open document (a scan, say): owner only
};

struct LineDeviceRow {
    // The document (its object's address, for the application to find it
    // again; 0 for a holder that is no open document) and its title.
    quintptr document = 0;
    QString title;
    std::optional<uint8_t> address;  // none: the document has no parameters
    LineDeviceState state = LineDeviceState::Stopped;
    int64_t silentSeconds = 0;       // Silent only
    QString cause;                   // NotOpened only
    std::optional<double> requestsPerSecond;  // none while not polled
    uint64_t errors = 0;             // no answer, damaged, exceptions, another's replies
    std::optional<double> lastResponseMs;     // none before the first answer

    bool operator==(const LineDeviceRow&) const = default;
};

struct LineRow {
    std::string key;   // LineKeyOf's identity
    QString name;      // what the user knows it by: "COM3 (/dev/ttyUSB2)", "10.0.0.5:502"
    bool inUse = false;  // a job holds it
    bool up = false;     // open and working
    std::vector<LineDeviceRow> devices;

    bool operator==(const LineRow&) const = default;
};

class LinesModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { ColName, ColState, ColRate, ColErrors, ColLastResponse, ColumnCount };

    explicit LinesModel(QObject* parent = nullptr);

    void SetLines(std::vector<LineRow> lines);
    const std::vector<LineRow>& Lines() const { return lines_; }
    // How many times SetLines has been called (the pane's refresh work).
    uint64_t Updates() const { return updates_; }

    // The line of a row (a line row or one of its devices); nullptr for none.
    const LineRow* LineAt(const QModelIndex& index) const;
    // The device of a device row; nullptr for a line row.
    const LineDeviceRow* DeviceAt(const QModelIndex& index) const;
    QModelIndex LineIndex(const std::string& key, int column = 0) const;
    QModelIndex DeviceIndex(const std::string& key, quintptr document, std::optional<uint8_t> address,
                            int column = 0) const;

    static QString StateText(const LineDeviceRow& device);
    static QString StateText(const LineRow& line);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant LineData(const LineRow& line, int column, int role) const;
    QVariant DeviceData(const LineDeviceRow& device, int column, int role) const;

    std::vector<LineRow> lines_;
    uint64_t updates_ = 0;
};

}  // namespace nlt
