// Gives a device path (a /dev/serial/by-id name, a pseudo-terminal) a COM port
// number, so the connection page can offer it.
#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace nlt {

class PortMapDialog : public QDialog {
    Q_OBJECT
public:
    // suggestedNumber: a free number (0: none known, 1 is proposed).
    explicit PortMapDialog(unsigned suggestedNumber, QWidget* parent = nullptr);

    QString Path() const;
    unsigned Number() const;
    QComboBox* PathBox() const { return m_cbPath; }
    QSpinBox* NumberBox() const { return m_spNumber; }

    // Refuses an empty path or one that does not exist, with a message.
    void accept() override;

private:
    QComboBox* m_cbPath = nullptr;
    QSpinBox* m_spNumber = nullptr;
};

}  // namespace nlt
