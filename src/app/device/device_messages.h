// Message boxes of the device commands behind a small interface, so the
// dialogs can be driven by tests without a modal box blocking them.
#pragma once

#include <QString>

class QWidget;

namespace nlt {

class DeviceMessages {
public:
    virtual ~DeviceMessages() = default;
    // A box with an OK button.
    virtual void Inform(QWidget* parent, const QString& text) = 0;
    // A Yes/No box; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
};

// Real QMessageBox boxes titled with the application name.
class QtDeviceMessages : public DeviceMessages {
public:
    void Inform(QWidget* parent, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& text) override;
};

// The process-wide service; QtDeviceMessages unless a test installed another.
DeviceMessages& Messages();
// Installs `messages` (nullptr restores the default). The caller keeps it alive.
void SetMessages(DeviceMessages* messages);

}  // namespace nlt
