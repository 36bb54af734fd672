/*
 * Builds the list of serial ports that the connection page offers, each numbered as a COM port.
 * ListSerialPorts walks the tty entries under sysfs, drops those that are not serial lines,
 * numbers each remaining /dev path through the core port map, and labels it with a USB product
 * name or a port-kind text. It then appends the mapped ports the scan did not find. LoadPortMap
 * and StorePortMapEntry keep the settings group "Ports" and the core map in step, so user mappings
 * appear in a listing only after LoadPortMap has run. FreePortNumber proposes a number for a new
 * mapping.
 */
#include "port_enumeration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <map>
#include <set>

#include "link/port_map.h"

namespace nlt {

// The translation context of the texts below.
class PortEnumeration {
    Q_DECLARE_TR_FUNCTIONS(nlt::PortEnumeration)
};

namespace {

// Gives the first line of a small sysfs attribute file, trimmed, or an empty string when the file
// cannot be opened; callers treat that the same as an attribute that is absent.
QString ReadLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

// The product name of a USB adapter (found in an ancestor of the device link),
// else a name for the kind of port.
QString ProductOf(const QString& name, const QString& ttyDir) {
    // Resolves the device link to its real sysfs directory, then climbs at most four levels
    // looking for a product attribute. It stops early at the root, or when the link does not
    // resolve and the path is empty.
    QString dir = QFileInfo(ttyDir + QStringLiteral("/device")).canonicalFilePath();
    for (int up = 0; up < 4 && !dir.isEmpty() && dir != QStringLiteral("/"); ++up) {
        const QString product = ReadLine(dir + QStringLiteral("/product"));
        if (!product.isEmpty()) {
            const QString maker = ReadLine(dir + QStringLiteral("/manufacturer"));
            // The manufacturer is put in front only when that file gives text; otherwise the
            // product stands alone.
            return maker.isEmpty() ? product : maker + QLatin1Char(' ') + product;
        }
        dir = QFileInfo(dir).path();
    }
    if (name.startsWith(QStringLiteral("ttyS"))) return PortEnumeration::tr("Последовательный порт");
    if (name.startsWith(QStringLiteral("ttyUSB"))) return PortEnumeration::tr("Преобразователь USB - COM");
    if (name.startsWith(QStringLiteral("ttyACM"))) return PortEnumeration::tr("USB-устройство CDC ACM");
    // For any other kind of tty, the result is the name of the bound driver's directory. It is
    // empty when there is no driver link, and Describe then shows the path alone.
    const QString driver = QFileInfo(ttyDir + QStringLiteral("/device/driver")).canonicalFilePath();
    return driver.isEmpty() ? QString() : QFileInfo(driver).fileName();
}

bool IsSerialTty(const QString& name, const QString& dir) {
    // Matches "tty" and "tty" followed only by digits, such as tty0 or tty63; these are virtual
    // consoles and never offered.
    static const QRegularExpression virtualConsole(QStringLiteral("^tty[0-9]*$"));
    if (virtualConsole.match(name).hasMatch()) return false;
    if (name == QStringLiteral("console") || name == QStringLiteral("ptmx")) return false;
    // An entry with no device link has nothing behind it to open as a serial line, so it is
    // skipped.
    if (!QFileInfo::exists(dir + QStringLiteral("/device"))) return false;
    // Legacy ttyS slots exist whether or not a UART is there; type 0 means none.
    if (name.startsWith(QStringLiteral("ttyS"))) {
        const QString type = ReadLine(dir + QStringLiteral("/type"));
        if (type.isEmpty() || type == QStringLiteral("0")) return false;
    }
    return true;
}

QString Describe(const QString& product, const QString& path) {
    return product.isEmpty() ? path : product + QStringLiteral(", ") + path;
}

}  // namespace

// Rebuilds the core map from nothing. A key must read COM<n> in any letter case, with n > 0 and a
// non-empty path; every other key is ignored. Paths are kept in the file-system encoding. When two
// keys give one number, such as COM5 and com5, the one that childKeys lists last wins.
void LoadPortMap(QSettings& settings) {
    std::map<unsigned, std::string> entries;
    settings.beginGroup(QStringLiteral("Ports"));
    static const QRegularExpression key(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& k : settings.childKeys()) {
        const auto m = key.match(k);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const unsigned n = m.captured(1).toUInt(&ok);
        const QString path = settings.value(k).toString().trimmed();
        if (ok && n > 0 && !path.isEmpty()) entries[n] = QFile::encodeName(path).toStdString();
    }
    settings.endGroup();
    SetPortMapEntries(std::move(entries));
}

void StorePortMapEntry(QSettings& settings, unsigned number, const QString& path) {
    // sync() writes the entry out at once. The core map then gets the same entry, so the next
    // listing shows it without reloading the settings.
    settings.setValue(QStringLiteral("Ports/COM%1").arg(number), path);
    settings.sync();
    SetPortMapEntry(number, QFile::encodeName(path).toStdString());
}

std::vector<SerialPortEntry> ListSerialPorts(const QString& sysClassTty) {
    std::vector<SerialPortEntry> ports;
    std::set<unsigned> seen;
    const QDir dir(sysClassTty);
    // The names are sorted, so when two tty names map to the same number, the one that sorts first
    // is listed.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString ttyDir = dir.filePath(name);
        if (!IsSerialTty(name, ttyDir)) continue;
        const QString path = QStringLiteral("/dev/") + name;
        const unsigned number = PortNumberForPath(QFile::encodeName(path).toStdString());
        // A name that the port map cannot number (0) is left out, and so is any later name that
        // reaches a number already listed.
        if (number == 0 || !seen.insert(number).second) continue;
        ports.push_back({number, Describe(ProductOf(name, ttyDir), path), path});
    }
    // Mapped ports that the scan did not produce follow, described by their path alone. A mapped
    // number that the scan already listed keeps the scan's entry.
    for (const auto& [number, path] : PortMapEntries()) {
        if (!seen.insert(number).second) continue;
        const QString p = QFile::decodeName(QByteArray::fromStdString(path));
        ports.push_back({number, p, p});
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; });
    return ports;
}

bool EnumerateSerialPorts(std::vector<unsigned>& numbers, QStringList& descriptions, const QString& sysClassTty) {
    numbers.clear();
    descriptions.clear();
    // With no sysfs directory, the map alone supplies the lists, and the result is false only when
    // the map is empty as well.
    if (!QFileInfo(sysClassTty).isDir()) {
        // Without sysfs only the mapped ports can be offered.
        for (const auto& [number, path] : PortMapEntries()) {
            numbers.push_back(number);
            descriptions << QFile::decodeName(QByteArray::fromStdString(path));
        }
        return !numbers.empty();
    }
    for (const SerialPortEntry& p : ListSerialPorts(sysClassTty)) {
        numbers.push_back(p.number);
        descriptions << p.description;
    }
    return true;
}

// Numbers 97 to 255 are tried first; with COM97 mapped, for example, 98 is proposed. A number from
// 1 to 96 is also skipped when its DefaultDevicePath exists on disk. A listed port and a mapped
// one both count as used.
unsigned FreePortNumber(const std::vector<SerialPortEntry>& listed) {
    std::set<unsigned> used;
    for (const auto& p : listed) used.insert(p.number);
    for (const auto& [number, path] : PortMapEntries()) used.insert(number);
    for (unsigned n = 97; n <= 255; ++n)
        if (!used.count(n)) return n;
    for (unsigned n = 1; n <= 96; ++n)
        if (!used.count(n) && !QFileInfo::exists(QString::fromStdString(DefaultDevicePath(n)))) return n;
    return 0;
}

}  // namespace nlt
