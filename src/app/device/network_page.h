// The network page ("Сеть") of the connection sheet: the device's address and
// port, the framing (Modbus TCP or RTU frames over TCP), the device number and
// the reply time-out.
#pragma once

#include <QWidget>

#include <cstdint>

#include "model/records.h"

class QComboBox;
class QLineEdit;

namespace nlt {

class ppNetwork : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 65535;
    // Modbus TCP addresses units 0-255; RTU frames keep the serial line's 1-247.
    static constexpr int kMaxTcpUnit = 255;
    static constexpr int kMinRtuDevice = 1;
    static constexpr int kMaxRtuDevice = 247;

    // "Modbus TCP" or "Modbus RTU поверх TCP".
    static QString FramingName(NetworkFraming framing);
    // Fills a list with the framings, "Modbus TCP" first.
    static void AddFramings(QComboBox* list);
    static NetworkFraming FramingOf(const QComboBox* list);
    // Whether the trimmed `host` can name a device (not empty, no spaces);
    // when not, says so over `owner` and returns false.
    static bool CheckHost(QWidget* owner, const QString& host);

    // Defaults: 127.0.0.1, port 502, Modbus TCP, device 1, 1000 ms.
    explicit ppNetwork(QWidget* parent = nullptr);

    // Shows a document's network settings instead of the defaults.
    void ShowSettings(const opcDeviceInfo& device, int deviceNumber);

    // Takes the values out of the edits with validation; on failure shows the
    // message, puts the focus back into the edit and returns false.
    bool ExchangeAndValidate();

    // Valid after ExchangeAndValidate.
    const QString& Host() const { return m_host; }
    uint16_t Port() const { return static_cast<uint16_t>(m_nPort); }
    NetworkFraming Framing() const;
    int DeviceNumber() const { return m_nDeviceNumber; }
    // Hides the "Номер прибора:" row, for a document of several devices whose
    // numbers the sheet takes address by address.
    void SetDeviceNumberShown(bool shown);
    int Timeout() const { return m_nTimeout; }

    QLineEdit* m_edAddress = nullptr;
    QLineEdit* m_edPort = nullptr;
    QComboBox* m_cbFraming = nullptr;
    QLineEdit* m_edDeviceNumber = nullptr;
    QLineEdit* m_edTimeout = nullptr;

private:
    QString m_host = QStringLiteral("127.0.0.1");
    int m_nPort = 502;
    int m_nDeviceNumber = 1;
    int m_nTimeout = 1000;
    bool m_deviceNumberShown = true;  // a hidden number is neither checked nor taken
};

}  // namespace nlt
