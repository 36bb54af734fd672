// The serial-line page of the connection sheet: port, speed, parity, stop bits,
// device number and reply time-out, and the early end of reply.
#pragma once

#include <QWidget>

#include <algorithm>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSettings;

namespace nlt {

struct opcDeviceInfo;

class ppSerial : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinDeviceNumber = 1;
    static constexpr int kMaxDeviceNumber = 247;
    static constexpr int kMinTimeout = 100;
    static constexpr int kMaxTimeout = 9999;

    // The parity list in its order, each label with its line code.
    struct ParityChoice {
        const char* label;
        uint8_t code;
    };
    static constexpr ParityChoice kParities[] = {{QT_TRANSLATE_NOOP("nlt::ppSerial", "Нет"), 0},
                                                 {QT_TRANSLATE_NOOP("nlt::ppSerial", "EVEN"), 2},
                                                 {QT_TRANSLATE_NOOP("nlt::ppSerial", "ODD"), 1}};
    // The stop-bit list, indexed by the line code.
    static constexpr const char* kStopBitsLabels[] = {"1", "1.5", "2"};
    // The labels of line codes; an unknown code reads as the first item's.
    static QString ParityLabel(uint8_t code);
    static QString StopBitsLabel(uint8_t code);

    // Fills the lists (ports from the system and the settings' port map) and
    // sets the defaults: no parity, one stop bit, 9600 baud, device 1, 1000 ms.
    ppSerial(QSettings& settings, QWidget* parent = nullptr);

    // Shows a document's line settings instead of the defaults (used when the
    // document is already set up for a serial line).
    void ShowSettings(const opcDeviceInfo& device, int deviceNumber);
    // Selects the port if it is listed; false otherwise.
    bool SelectPort(unsigned number);

    // Takes the two numbers out of their edits with validation; on failure shows
    // "Введите целое число." or "Введите целое число от %1 до %2.", puts the
    // focus back into the edit and returns false.
    bool ExchangeAndValidate();

    // -1 when no port is selected.
    int PortNumber() const;
    uint32_t BaudRate() const;
    // Line parity code: 0 none, 1 odd, 2 even (the list follows its labels).
    uint8_t Parity() const;
    uint8_t StopBits() const;  // 0 "1", 1 "1.5", 2 "2"
    int DeviceNumber() const { return m_nDeviceNumber; }
    // Hides the "Номер прибора:" row, for a document of several devices whose
    // numbers the sheet takes address by address.
    void SetDeviceNumberShown(bool shown);
    int Timeout() const { return m_nTimeout; }
    bool EarlyEnd() const;

    // Whether a serial exchange ends as soon as its reply is complete (the
    // box, for every job the desktop program starts): on unless the box was
    // cleared, which is kept as "Connection/wait out reply time-out". The key
    // of earlier versions, stored at every OK whether chosen or not, is dropped.
    static bool EarlyEndSetting(const QSettings& settings);
    static void StoreEarlyEnd(QSettings& settings, bool on);

    QComboBox* m_cbPort = nullptr;
    QComboBox* m_cbSpeed = nullptr;
    QComboBox* m_cbParity = nullptr;
    QComboBox* m_cbStopBits = nullptr;
    QLineEdit* m_edDeviceNumber = nullptr;
    QLineEdit* m_edTimeout = nullptr;
    QCheckBox* m_chkEarlyEnd = nullptr;

    // A port's item in a port list: "COM3 <description>".
    static QString PortItemText(unsigned number, const QString& description);
    // The port list's last item, which maps a device path to a port number.
    static QString MapItemText();
    // Why a port above COM255 cannot be used: a device record keeps its number
    // in one byte, so COM300 would open COM44.
    static QString PortOutOfRangeText(unsigned number);
    // Maps `path` to `number` (settings and port map) and selects the new item.
    void AddMappedPort(unsigned number, const QString& path);

private:
    void FillPorts();
    void OnPortActivated(int index);

    QSettings& m_settings;
    int m_lastPortIndex = -1;
    int m_nDeviceNumber = 1;
    int m_nTimeout = 1000;
    bool m_deviceNumberShown = true;  // a hidden number is neither checked nor taken
};

}  // namespace nlt
