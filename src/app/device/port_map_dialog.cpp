/*
 * A small form that pairs a device path with a COM number. It has an editable combo box filled
 * with the names under /dev/serial/by-id and /dev/serial/by-path, and a spin box for the number.
 * The caller reads Path() and Number() after exec() accepts; accept() closes only when the path
 * names an existing file.
 */
#include "port_map_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "prompts.h"
#include "ok_cancel_buttons.h"

namespace nlt {

PortMapDialog::PortMapDialog(unsigned suggestedNumber, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Назначение номера порта"));

    auto* intro = new QLabel(tr("Укажите устройство последовательного порта и номер COM-порта,\n"
                                "под которым оно будет показано в списке портов."),
                             this);
    m_cbPath = new QComboBox(this);
    m_cbPath->setEditable(true);
    // NoInsert keeps typed text out of the list, but Path() still reads it through currentText().
    m_cbPath->setInsertPolicy(QComboBox::NoInsert);
    m_cbPath->setMinimumContentsLength(40);
    // A folder that does not exist gives an empty list, so a machine without such adapters just
    // offers nothing to pick.
    for (const char* folder : {"/dev/serial/by-id", "/dev/serial/by-path"}) {
        const QDir dir(QString::fromLatin1(folder));
        for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            m_cbPath->addItem(dir.filePath(name));
    }
    // Nothing is preselected, so the placeholder shows. A box left untouched gives an empty path,
    // which accept() refuses.
    m_cbPath->setCurrentIndex(-1);
    m_cbPath->lineEdit()->setPlaceholderText(tr("/dev/serial/by-id/... или /dev/pts/N"));

    m_spNumber = new QSpinBox(this);
    m_spNumber->setRange(1, 255);
    m_spNumber->setPrefix(QStringLiteral("COM"));
    // 0 means no free number is known, so 1 is proposed instead, since the range starts at 1. Any
    // larger value is clamped by the spin box to 255.
    m_spNumber->setValue(suggestedNumber ? static_cast<int>(suggestedNumber) : 1);

    auto* form = new QFormLayout;
    form->addRow(tr("&Устройство:"), m_cbPath);
    form->addRow(tr("&Номер порта:"), m_spNumber);

    QDialogButtonBox* buttons = OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // A fixed size constraint keeps the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString PortMapDialog::Path() const { return m_cbPath->currentText().trimmed(); }

unsigned PortMapDialog::Number() const { return static_cast<unsigned>(m_spNumber->value()); }

// Each refusal keeps the dialog open and returns focus to the path box, so the user can correct
// it.
void PortMapDialog::accept() {
    const QString path = Path();
    if (path.isEmpty()) {
        Prompts::Current().Message(this, ApplicationTitle(), tr("Укажите путь к устройству."));
        m_cbPath->setFocus();
        return;
    }
    if (!QFileInfo::exists(path)) {
        Prompts::Current().Message(this, ApplicationTitle(), tr("Устройство %1 не найдено.").arg(path));
        m_cbPath->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace nlt
