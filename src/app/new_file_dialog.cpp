#include "new_file_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "icons.h"

namespace nlt {

dlgNewFile::dlgNewFile(QWidget* parent) : QDialog(parent), m_list(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Создать новый документ..."));
    m_list->setViewMode(QListView::IconMode);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(32, 32));
    m_list->setGridSize(QSize(70, 70));  // icon spacing
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWordWrap(true);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &dlgNewFile::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 300);

    // Name filters of QDir ignore case unless asked otherwise, like the shell's search.
    const QIcon icon = ConfigurationFileIcon();
    m_files = QDir::current().entryList({QStringLiteral("*.scf")}, QDir::Files, QDir::Name);
    for (const QString& file : m_files) {
        QString text = file;
        text.remove(QStringLiteral(".scf"));
        m_list->addItem(new QListWidgetItem(icon, text));
    }
    ok_->setEnabled(false);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &dlgNewFile::SelectionChanged);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (!m_list->selectedItems().isEmpty()) Confirm();
    });
}

void dlgNewFile::SelectionChanged() {
    // Any selected file can be opened.
    ok_->setEnabled(!m_list->selectedItems().isEmpty());
}

void dlgNewFile::Confirm() {
    const auto selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        int row = m_list->row(selected.first());
        if (row >= 0 && row < m_files.size()) chosen_ = m_files[row];
    }
    accept();
}

}  // namespace nlt
