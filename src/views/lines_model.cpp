/*
 * Serves lines and their devices as a two-level Qt tree whose internal ids tell which level a row
 * is on, so parent(), rowCount() and the lookups rebuild positions without stored pointers.
 * SetLines is the only way rows change: a changed layout resets the model, while an equal layout
 * copies values in place and signals the changed cells. LineData sums a line's devices into its
 * cells; DeviceData shows one device.
 */
#include "lines_model.h"

#include <QColor>

#include "state_colours.h"

namespace nlt {

namespace {

// Device rows carry their line's row + 1 as internal id; line rows carry 0.
constexpr quintptr kLineRow = 0;

// Shape means the same line keys in the same order, the same device count per line, and the same
// document and address at each device position; any other field may differ. Reordering, adding or
// removing a line or device counts as a change.
bool SameShape(const std::vector<LineRow>& a, const std::vector<LineRow>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].devices.size() != b[i].devices.size()) return false;
        for (size_t d = 0; d < a[i].devices.size(); ++d)
            if (a[i].devices[d].document != b[i].devices[d].document ||
                a[i].devices[d].address != b[i].devices[d].address)
                return false;
    }
    return true;
}

// Both format to one decimal place, so 12.34 becomes "12.3".
QString Milliseconds(double ms) { return QString::number(ms, 'f', 1); }
QString Rate(double perSecond) { return QString::number(perSecond, 'f', 1); }

}  // namespace

LinesModel::LinesModel(QObject* parent) : QAbstractItemModel(parent) {}

void LinesModel::SetLines(std::vector<LineRow> lines) {
    // Counted before any comparison, so calls that change nothing still count.
    ++updates_;
    // A reset loses the views' selection and expanded rows, so it is used only when the shape
    // changes.
    if (!SameShape(lines_, lines)) {
        beginResetModel();
        lines_ = std::move(lines);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        LineRow& held = lines_[i];
        LineRow& next = lines[i];
        if (held == next) continue;
        for (size_t d = 0; d < next.devices.size(); ++d) {
            if (held.devices[d] == next.devices[d]) continue;
            // Each changed device emits its own row's range, under the parent index of its line.
            held.devices[d] = std::move(next.devices[d]);
            const QModelIndex parent = index(static_cast<int>(i), 0);
            emit dataChanged(index(static_cast<int>(d), 0, parent), index(static_cast<int>(d), ColumnCount - 1, parent));
        }
        // The line's cells sum up its devices: they change with any of them.
        held.name = next.name;
        held.inUse = next.inUse;
        held.up = next.up;
        // The key is left alone because the shape check made it equal; name, inUse and up are
        // copied even when only a device differed.
        emit dataChanged(index(static_cast<int>(i), 0), index(static_cast<int>(i), ColumnCount - 1));
    }
}

const LineRow* LinesModel::LineAt(const QModelIndex& index) const {
    // An index of another model gives nullptr; a device row finds its line from internalId, so id
    // 4 means line row 3.
    if (!index.isValid() || index.model() != this) return nullptr;
    const size_t line = index.internalId() == kLineRow ? static_cast<size_t>(index.row())
                                                       : static_cast<size_t>(index.internalId() - 1);
    return line < lines_.size() ? &lines_[line] : nullptr;
}

const LineDeviceRow* LinesModel::DeviceAt(const QModelIndex& index) const {
    // Line rows carry id 0 and give nullptr; the row is also checked against the line's current
    // device count.
    if (!index.isValid() || index.model() != this || index.internalId() == kLineRow) return nullptr;
    const size_t line = static_cast<size_t>(index.internalId() - 1);
    if (line >= lines_.size() || static_cast<size_t>(index.row()) >= lines_[line].devices.size()) return nullptr;
    return &lines_[line].devices[static_cast<size_t>(index.row())];
}

// Linear search by key: the first matching line wins, and an unknown key gives an invalid index.
QModelIndex LinesModel::LineIndex(const std::string& key, int column) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].key == key) return index(static_cast<int>(i), column);
    return {};
}

// Both document and address must match; an empty address matches only an empty one.
QModelIndex LinesModel::DeviceIndex(const std::string& key, quintptr document, std::optional<uint8_t> address,
                                    int column) const {
    const QModelIndex line = LineIndex(key);
    if (!line.isValid()) return {};
    const auto& devices = lines_[static_cast<size_t>(line.row())].devices;
    for (size_t d = 0; d < devices.size(); ++d)
        if (devices[d].document == document && devices[d].address == address)
            return index(static_cast<int>(d), column, line);
    return {};
}

QString LinesModel::StateText(const LineDeviceRow& device) {
    switch (device.state) {
        case LineDeviceState::Waiting: return tr("ожидание ответа");
        case LineDeviceState::Answering: return tr("отвечает");
        case LineDeviceState::Silent: return tr("нет ответа %1 с").arg(device.silentSeconds);
        case LineDeviceState::PortLost: return tr("порт потерян");
        case LineDeviceState::NotOpened:
            // The cause is appended after a colon only when it is not empty.
            return device.cause.isEmpty() ? tr("нет связи") : tr("нет связи: %1").arg(device.cause);
        case LineDeviceState::Stopped: return tr("остановлен");
        case LineDeviceState::Uploading: return tr("загрузка параметров");
        case LineDeviceState::Reading: return tr("чтение из устройства");
        case LineDeviceState::Writing: return tr("запись значения");
        case LineDeviceState::OtherJob: return tr("занимает линию");
    }
    return {};
}

QString LinesModel::StateText(const LineRow& line) {
    // A line no job holds reads as closed, whatever up says.
    if (!line.inUse) return tr("закрыта");
    return line.up ? tr("открыта") : tr("нет связи");
}

QModelIndex LinesModel::index(int row, int column, const QModelIndex& parent) const {
    // Negative rows, negative columns and columns past ColumnCount give an invalid index at both
    // levels.
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (!parent.isValid()) {
        if (static_cast<size_t>(row) >= lines_.size()) return {};
        return createIndex(row, column, kLineRow);
    }
    if (parent.internalId() != kLineRow || static_cast<size_t>(parent.row()) >= lines_.size()) return {};
    if (static_cast<size_t>(row) >= lines_[static_cast<size_t>(parent.row())].devices.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex LinesModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kLineRow) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kLineRow);
}

int LinesModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(lines_.size());
    // Only column 0 of a line row has children; device rows have none.
    if (parent.column() != 0 || parent.internalId() != kLineRow) return 0;
    const size_t line = static_cast<size_t>(parent.row());
    return line < lines_.size() ? static_cast<int>(lines_[line].devices.size()) : 0;
}

int LinesModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    // Device rows are tried first, since DeviceAt refuses line rows; the internalId test keeps
    // LineData to line rows.
    if (const LineDeviceRow* device = DeviceAt(index)) return DeviceData(*device, index.column(), role);
    if (index.isValid() && index.internalId() == kLineRow)
        if (const LineRow* line = LineAt(index)) return LineData(*line, index.column(), role);
    return {};
}

QVariant LinesModel::LineData(const LineRow& line, int column, int role) const {
    // ColRate, ColErrors and ColLastResponse, the numeric columns, align right.
    if (role == Qt::TextAlignmentRole && column >= ColRate) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && column == ColState) {
        // A closed line is muted and an open line without a link shows the error colour; a working
        // line keeps the default colour.
        if (!line.inUse) return CurrentStateColours().mutedText;
        if (!line.up) return CurrentStateColours().errorText;
        return {};
    }
    if (role == Qt::ToolTipRole && column == ColName) return QString::fromStdString(line.key);
    if (role != Qt::DisplayRole) return {};
    switch (column) {
        case ColName: return line.name;
        case ColState: return StateText(line);
        case ColRate: {
            // Only polled devices count: devices at 2.5 and 1.0 requests per second plus one
            // unpolled device show "3.5", and with none polled the cell stays empty.
            bool any = false;
            double sum = 0;
            for (const LineDeviceRow& d : line.devices)
                if (d.requestsPerSecond) {
                    any = true;
                    sum += *d.requestsPerSecond;
                }
            return any ? Rate(sum) : QString();
        }
        case ColErrors: {
            // Unlike the rate, the error sum always shows, as "0" for a line without devices.
            uint64_t sum = 0;
            for (const LineDeviceRow& d : line.devices) sum += d.errors;
            return QString::number(sum);
        }
        default: return {};
    }
}

QVariant LinesModel::DeviceData(const LineDeviceRow& device, int column, int role) const {
    if (role == Qt::TextAlignmentRole && column >= ColRate) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && column == ColState) {
        switch (device.state) {
            case LineDeviceState::Silent:
            case LineDeviceState::PortLost:
            case LineDeviceState::NotOpened: return CurrentStateColours().errorText;
            case LineDeviceState::Answering: return CurrentStateColours().goodText;
            case LineDeviceState::Stopped:
            case LineDeviceState::OtherJob: return CurrentStateColours().mutedText;
            default: return {};
        }
    }
    // The state's tooltip repeats its text, so a long NotOpened cause can be read in full.
    if (role != Qt::DisplayRole && !(role == Qt::ToolTipRole && column == ColState)) return {};
    switch (column) {
        case ColName:
            // Without an address only the title shows.
            if (!device.address) return device.title;
            return tr("%1, адрес %2").arg(device.title).arg(*device.address);
        case ColState: return StateText(device);
        case ColRate: return device.requestsPerSecond ? Rate(*device.requestsPerSecond) : QString();
        // Holders with document 0 leave the errors cell empty.
        case ColErrors: return device.document != 0 ? QString::number(device.errors) : QString();
        case ColLastResponse: return device.lastResponseMs ? Milliseconds(*device.lastResponseMs) : QStringLiteral("—");
        default: return {};
    }
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Any other role or orientation gives no data, with no fallback to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case ColName: return tr("Линия, устройство");
        case ColState: return tr("Состояние");
        case ColRate: return tr("Запросов/с");
        case ColErrors: return tr("Ошибок");
        case ColLastResponse: return tr("Последний ответ, мс");
        default: return {};
    }
}

}  // namespace nlt
