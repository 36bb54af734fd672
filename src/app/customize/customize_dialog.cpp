/*
 * Builds a three-page dialog over a ToolbarCustomizer. The Toolbars page lists each toolbar with a
 * show checkbox and create, rename, delete and reset buttons. The Commands page has lists that
 * drag out as toolbar buttons or user pictures. The Keyboard page edits shortcuts through the
 * customizer's CommandKeys. The pages keep no state of their own: FillToolbars runs on barsChanged
 * and FillCurrentKeys on CommandKeys::changed, so edits made elsewhere show up here.
 */
#include "customize/customize_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "customize/command_keys.h"
#include "customize/toolbar_customizer.h"

namespace nlt {

namespace {
// The role under which each list item keeps what it stands for: a toolbar's object name, a command
// id, a user picture's index or a key in portable text.
constexpr int kIdRole = Qt::UserRole;

// A label naming `field`: its access key takes the keyboard there.
QLabel* Named(const QString& text, QWidget* field, QWidget* page) {
    auto* label = new QLabel(text, page);
    label->setBuddy(field);
    return label;
}
}  // namespace

DragSourceList::DragSourceList(Payload payload, QWidget* parent) : QListWidget(parent), payload_(payload) {
    // Drags only, one item at a time, copying by default, so these lists take no drops and never
    // lose items.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QStringList DragSourceList::mimeTypes() const {
    // Declares only the one format its payload drags as: the button format for commands, the image
    // format for pictures.
    return {QString::fromLatin1(payload_ == Payload::Command ? ToolbarCustomizer::kButtonMime
                                                             : ToolbarCustomizer::kImageMime)};
}

QMimeData* DragSourceList::mimeData(const QList<QListWidgetItem*>& items) const {
    // Only the first item is used, which with single selection is the only one; its stored id goes
    // into the customizer's button or image data.
    if (items.isEmpty()) return nullptr;
    const int id = items.first()->data(kIdRole).toInt();
    return payload_ == Payload::Command ? ToolbarCustomizer::ButtonMime(id, -1) : ToolbarCustomizer::ImageMime(id);
}

void DragSourceList::startDrag(Qt::DropActions) { QListWidget::startDrag(Qt::CopyAction); }

CustomizeDialog::CustomizeDialog(ToolbarCustomizer& customizer, QWidget* parent)
    : QDialog(parent), customizer_(customizer), categoryList_(customizer.Categories()), pages_(new QTabWidget(this)) {
    setWindowTitle(tr("Настройка"));
    pages_->addTab(MakeToolbarsPage(), tr("Панели инструментов"));
    pages_->addTab(MakeCommandsPage(), tr("Команды"));
    pages_->addTab(MakeKeyboardPage(), tr("Клавиатура"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    resize(520, 420);
    // Refilling on these signals keeps the toolbar list and the shown keys in step with changes
    // made by drags, toolbar menus or other pages.
    connect(&customizer_, &ToolbarCustomizer::barsChanged, this, &CustomizeDialog::FillToolbars);
    connect(&customizer_.Shortcuts(), &CommandKeys::changed, this, &CustomizeDialog::FillCurrentKeys);
}

void CustomizeDialog::ShowPage(int page) { pages_->setCurrentIndex(page); }

// ---------------------------------------------------------------- toolbars

QWidget* CustomizeDialog::MakeToolbarsPage() {
    auto* page = new QWidget;
    toolbars_ = new QListWidget(page);
    newBar_ = new QPushButton(tr("&Создать..."), page);
    renameBar_ = new QPushButton(tr("Пе&реименовать..."), page);
    deleteBar_ = new QPushButton(tr("&Удалить"), page);
    resetBar_ = new QPushButton(tr("С&бросить"), page);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {newBar_, renameBar_, deleteBar_, resetBar_}) side->addWidget(b);
    side->addStretch();
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(Named(tr("&Панели инструментов:"), toolbars_, page));
    left->addWidget(toolbars_);
    layout->addLayout(left, 1);
    layout->addLayout(side);

    // Resolves the selected row to its toolbar by the key stored in the item; null when nothing is
    // selected or the toolbar is gone.
    auto current = [this]() -> QToolBar* {
        QListWidgetItem* item = toolbars_->currentItem();
        return item != nullptr ? customizer_.FindBar(item->data(kIdRole).toString()) : nullptr;
    };
    connect(toolbars_, &QListWidget::currentRowChanged, this, &CustomizeDialog::ToolbarSelected);
    // Ticking or clearing an item shows or hides its toolbar. FillToolbars blocks signals while it
    // sets the boxes, so refilling never reaches here.
    connect(toolbars_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (QToolBar* bar = customizer_.FindBar(item->data(kIdRole).toString()))
            bar->setVisible(item->checkState() == Qt::Checked);
    });
    connect(newBar_, &QPushButton::clicked, this, [this] {
        // Suggests the number after the user toolbars: with two user toolbars, the default name
        // ends in 3.
        int n = 1;
        for (QToolBar* bar : customizer_.Bars())
            if (customizer_.UserBarId(bar) != 0) ++n;
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, tr("Новая панель инструментов"), tr("Имя панели инструментов:"),
                                  QLineEdit::Normal, tr("Настраиваемая %1").arg(n), &ok);
        if (!ok) return;
        // NewUserBar emits barsChanged, which has already refilled the list, so the new toolbar's
        // row is found by its key and selected.
        if (QToolBar* bar = customizer_.NewUserBar(name)) {
            bar->show();
            for (int i = 0; i < toolbars_->count(); ++i)
                if (toolbars_->item(i)->data(kIdRole).toString() == bar->objectName()) toolbars_->setCurrentRow(i);
        }
    });
    connect(renameBar_, &QPushButton::clicked, this, [this, current] {
        QToolBar* bar = current();
        // Only user toolbars can be renamed; ToolbarSelected also disables the button for built-in
        // ones.
        if (bar == nullptr || customizer_.UserBarId(bar) == 0) return;
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, tr("Переименование панели инструментов"), tr("Имя панели инструментов:"),
                                  QLineEdit::Normal, bar->windowTitle(), &ok);
        if (ok) customizer_.RenameUserBar(bar, name);
    });
    connect(deleteBar_, &QPushButton::clicked, this, [this, current] {
        // DeleteUserBar itself refuses built-in toolbars, and ResetBar refuses user ones.
        if (QToolBar* bar = current()) customizer_.DeleteUserBar(bar);
    });
    connect(resetBar_, &QPushButton::clicked, this, [this, current] {
        if (QToolBar* bar = current()) customizer_.ResetBar(bar);
    });
    FillToolbars();
    return page;
}

void CustomizeDialog::FillToolbars() {
    // The selection is remembered by toolbar key, since clear() drops the items and their order
    // may change.
    const QString selected = toolbars_->currentItem() != nullptr ? toolbars_->currentItem()->data(kIdRole).toString()
                                                                 : QString();
    // Blocked so that setting check states does not show or hide bars through itemChanged, and row
    // changes do not run ToolbarSelected part way through; it runs once at the end instead.
    QSignalBlocker block(toolbars_);
    toolbars_->clear();
    for (QToolBar* bar : customizer_.Bars()) {
        auto* item = new QListWidgetItem(bar->windowTitle(), toolbars_);
        item->setData(kIdRole, bar->objectName());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
        if (bar->objectName() == selected) toolbars_->setCurrentItem(item);
    }
    // When the old selection is gone, as after a delete, the first row is selected.
    if (toolbars_->currentRow() < 0 && toolbars_->count() > 0) toolbars_->setCurrentRow(0);
    ToolbarSelected();
}

void CustomizeDialog::ToolbarSelected() {
    QListWidgetItem* item = toolbars_->currentItem();
    QToolBar* bar = item != nullptr ? customizer_.FindBar(item->data(kIdRole).toString()) : nullptr;
    // Rename and Delete apply to user toolbars only, Reset to built-in ones; with no selection all
    // three are off.
    const bool user = bar != nullptr && customizer_.UserBarId(bar) != 0;
    renameBar_->setEnabled(user);
    deleteBar_->setEnabled(user);
    resetBar_->setEnabled(bar != nullptr && !user);
}

// ---------------------------------------------------------------- commands

QWidget* CustomizeDialog::MakeCommandsPage() {
    auto* page = new QWidget;
    categories_ = new QListWidget(page);
    commands_ = new DragSourceList(DragSourceList::Payload::Command, page);
    commands_->setIconSize(QSize(16, 16));
    for (const auto& c : categoryList_) categories_->addItem(c.name);
    connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) { FillCommands(commands_, row); });

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(Named(tr("&Категории:"), categories_, page));
    left->addWidget(categories_);
    auto* right = new QVBoxLayout;
    right->addWidget(Named(tr("Ко&манды:"), commands_, page));
    right->addWidget(commands_);
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(tr("Перетащите команду на панель инструментов, чтобы добавить кнопку. Перетащите кнопку "
                      "с панели, чтобы удалить её, или в другое место, чтобы переместить."),
                   page));
    // The first item of this layout is the label just added; word wrap lets the long hint break
    // over lines.
    layout->itemAt(0)->widget()->setProperty("wordWrap", true);
    layout->addLayout(lists, 1);

    const QList<QIcon>& userImages = customizer_.UserImages();
    // Without user pictures the picture list is never made and images_ stays null, so ImageList()
    // returns null.
    if (!userImages.isEmpty()) {
        // Pictures of the user's own for the buttons of user-defined toolbars.
        images_ = new DragSourceList(DragSourceList::Payload::Image, page);
        images_->setViewMode(QListView::IconMode);
        images_->setIconSize(QSize(ToolbarCustomizer::kUserImageWidth, ToolbarCustomizer::kUserImageWidth));
        images_->setMovement(QListView::Static);
        images_->setMaximumHeight(48);
        for (int i = 0; i < userImages.size(); ++i) {
            auto* item = new QListWidgetItem(userImages[i], QString(), images_);
            item->setData(kIdRole, i);
            item->setToolTip(tr("Пользовательский значок %1").arg(i + 1));
        }
        layout->addWidget(Named(
            tr("Пользовательские &значки (перетащите значок на кнопку пользовательской панели):"), images_, page));
        layout->addWidget(images_);
    }
    // The row-change connection made above fills the command list for the first category.
    categories_->setCurrentRow(0);
    return page;
}

void CustomizeDialog::FillCommands(QListWidget* list, int category) {
    list->clear();
    // A row outside the category list, such as -1 when nothing is selected, leaves the list empty.
    if (category < 0 || category >= static_cast<int>(categoryList_.size())) return;
    for (int id : categoryList_[static_cast<size_t>(category)].commands) {
        auto* item = new QListWidgetItem(customizer_.CommandIcon(id), customizer_.CommandName(id), list);
        item->setData(kIdRole, id);
    }
}

// ---------------------------------------------------------------- keyboard

QWidget* CustomizeDialog::MakeKeyboardPage() {
    auto* page = new QWidget;
    keyCategory_ = new QComboBox(page);
    keyCommands_ = new QListWidget(page);
    currentKeys_ = new QListWidget(page);
    newKey_ = new QKeySequenceEdit(page);
    assign_ = new QPushButton(tr("Н&азначить"), page);
    remove_ = new QPushButton(tr("&Удалить", "shortcut key"), page);
    resetKeys_ = new QPushButton(tr("С&бросить все"), page);
    // Filled before the connection below exists, so the first index change is not received; the
    // command list and keys are therefore filled explicitly at the end of this method.
    for (const auto& c : categoryList_) keyCategory_->addItem(c.name);

    auto* left = new QVBoxLayout;
    left->addWidget(Named(tr("&Категория:"), keyCategory_, page));
    left->addWidget(keyCategory_);
    left->addWidget(Named(tr("Ко&манды:"), keyCommands_, page));
    left->addWidget(keyCommands_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(Named(tr("&Текущие сочетания клавиш:"), currentKeys_, page));
    right->addWidget(currentKeys_, 1);
    right->addWidget(Named(tr("&Новое сочетание клавиш:"), newKey_, page));
    right->addWidget(newKey_);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {assign_, remove_, resetKeys_}) row->addWidget(b);
    right->addLayout(row);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    connect(keyCategory_, &QComboBox::currentIndexChanged, this, [this](int i) {
        FillCommands(keyCommands_, i);
        FillCurrentKeys();
    });
    connect(keyCommands_, &QListWidget::currentRowChanged, this, &CustomizeDialog::FillCurrentKeys);
    connect(assign_, &QPushButton::clicked, this, [this] {
        const int id = SelectedKeyCommand();
        // The key field is cleared only when the key was taken; a refused key stays for the user
        // to change.
        if (id != 0 && customizer_.Shortcuts().AssignKey(id, newKey_->keySequence(), this)) newKey_->clear();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        const int id = SelectedKeyCommand();
        // The item's portable text, not its displayed native text, is parsed back into the
        // sequence to remove.
        if (id != 0 && currentKeys_->currentItem() != nullptr)
            customizer_.Shortcuts().RemoveKey(id, QKeySequence(currentKeys_->currentItem()->data(kIdRole).toString(),
                                                   QKeySequence::PortableText));
    });
    connect(resetKeys_, &QPushButton::clicked, this, [this] { customizer_.Shortcuts().ResetKeys(); });
    FillCommands(keyCommands_, 0);
    FillCurrentKeys();
    return page;
}

int CustomizeDialog::SelectedKeyCommand() const {
    // keyCommands_ is null until the keyboard page is built, and then no command counts as
    // selected.
    QListWidgetItem* item = keyCommands_ != nullptr ? keyCommands_->currentItem() : nullptr;
    return item != nullptr ? item->data(kIdRole).toInt() : 0;
}

void CustomizeDialog::FillCurrentKeys() {
    // Returns at once while the keyboard page has not been built.
    if (currentKeys_ == nullptr) return;
    currentKeys_->clear();
    const int id = SelectedKeyCommand();
    for (const QKeySequence& k : customizer_.Shortcuts().Keys(id)) {
        auto* item = new QListWidgetItem(k.toString(QKeySequence::NativeText), currentKeys_);
        item->setData(kIdRole, k.toString(QKeySequence::PortableText));
    }
    // Preselecting the first key gives Remove something to act on. Remove is enabled only when
    // keys exist, and Assign only when a command is selected.
    if (currentKeys_->count() > 0) currentKeys_->setCurrentRow(0);
    remove_->setEnabled(currentKeys_->count() > 0);
    assign_->setEnabled(id != 0);
}

}  // namespace nlt
