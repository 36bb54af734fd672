#include "device_messages.h"

#include <QApplication>
#include <QMessageBox>

#include "prompts.h"

namespace nlt {

namespace {
QtDeviceMessages g_qtMessages;
DeviceMessages* g_messages = &g_qtMessages;

QString Title() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("NLTConfig") : name;
}
}  // namespace

void QtDeviceMessages::Inform(QWidget* parent, const QString& text) {
    // OK boxes go through the application's prompt service, so a test that
    // scripts the prompts sees these messages too.
    Prompts::Current().Message(parent, Title(), text);
}

bool QtDeviceMessages::AskYesNo(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, Title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

DeviceMessages& Messages() { return *g_messages; }

void SetMessages(DeviceMessages* messages) { g_messages = messages ? messages : &g_qtMessages; }

}  // namespace nlt
