#include "new_file_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "device_library.h"
#include "icons.h"

namespace nlt {

dlgNewFile::dlgNewFile(QWidget* parent) : dlgNewFile(DeviceLibraryFolders(), parent) {}

dlgNewFile::dlgNewFile(const QStringList& libraryFolders, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setWindowTitle(tr("Создать новый документ..."));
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
    buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &dlgNewFile::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);

    Fill(libraryFolders);

    if (m_files.isEmpty()) {
        // Nothing to choose from: say where files are looked for, one folder a
        // line, so a long path is never broken in two.
        QStringList places{QDir::toNativeSeparators(QDir::currentPath())};
        for (const QString& folder : libraryFolders) places << QDir::toNativeSeparators(folder);
        emptyNote_ =
            new QLabel(tr("Файлы *.scf не найдены. Поиск в папках:\n%1").arg(places.join(QLatin1Char('\n'))), this);
        emptyNote_->setWordWrap(false);
        emptyNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->insertWidget(0, emptyNote_);
        m_list->hide();
    }
    // A device without a description starts from an empty document.
    empty_ = buttons->addButton(tr("&Пустой документ"), QDialogButtonBox::ActionRole);
    connect(empty_, &QPushButton::clicked, this, [this] {
        emptyRequested_ = true;
        accept();
    });
    // A document or a description kept elsewhere is always within reach.
    open_ = buttons->addButton(tr("&Открыть..."), QDialogButtonBox::ActionRole);
    connect(open_, &QPushButton::clicked, this, [this] {
        openRequested_ = true;
        reject();
    });
    layout->addWidget(buttons);
    resize(420, m_files.isEmpty() ? 160 : 300);

    ok_->setEnabled(false);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &dlgNewFile::SelectionChanged);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (!m_list->selectedItems().isEmpty()) Confirm();
    });
}

void dlgNewFile::Fill(const QStringList& libraryFolders) {
    // The working directory first, in its own order, then each library folder.
    // A name seen earlier hides a later file of the same name, as a folder
    // earlier in the data path overrides a later one.
    const QIcon icon = ConfigurationFileIcon();
    QSet<QString> seen;
    auto addFolder = [&](const QDir& dir, bool relative) {
        // Name filters of QDir ignore case unless asked otherwise, like the shell's search.
        for (const QString& file : dir.entryList({QStringLiteral("*.scf")}, QDir::Files, QDir::Name)) {
            if (seen.contains(file)) continue;
            seen.insert(file);
            m_files << (relative ? file : dir.absoluteFilePath(file));
            QString text = file;
            text.remove(QStringLiteral(".scf"));
            auto* item = new QListWidgetItem(icon, text);
            item->setToolTip(QDir::toNativeSeparators(dir.absolutePath()));
            m_list->addItem(item);
        }
    };
    addFolder(QDir::current(), true);
    for (const QString& folder : libraryFolders) {
        QDir dir(folder);
        if (dir.exists()) addFolder(dir, false);
    }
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
