// "Настройка": the modeless dialog of toolbar and key customisation. While it
// is open, toolbar buttons can be dragged to another place or off their
// toolbar, and commands dragged from its Commands page onto any toolbar.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <vector>

#include "customize/command_catalog.h"

class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace nlt {

class ToolbarCustomizer;

// A list whose items drag out as toolbar buttons (commands) or button images.
class DragSourceList : public QListWidget {
    Q_OBJECT

public:
    enum class Payload { Command, Image };
    DragSourceList(Payload payload, QWidget* parent);

    QStringList mimeTypes() const override;

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    // Offers a copy only, so that nothing leaves the list.
    void startDrag(Qt::DropActions supportedActions) override;

private:
    Payload payload_;
};

class CustomizeDialog : public QDialog {
    Q_OBJECT

public:
    CustomizeDialog(ToolbarCustomizer& customizer, QWidget* parent);

    void ShowPage(int page);

    // Toolbars page
    QListWidget* ToolbarList() const { return toolbars_; }
    QPushButton* NewButton() const { return newBar_; }
    QPushButton* RenameButton() const { return renameBar_; }
    QPushButton* DeleteButton() const { return deleteBar_; }
    QPushButton* ResetButton() const { return resetBar_; }
    // Commands page
    QListWidget* CategoryList() const { return categories_; }
    DragSourceList* CommandList() const { return commands_; }
    DragSourceList* ImageList() const { return images_; }
    // Keyboard page
    QComboBox* KeyCategory() const { return keyCategory_; }
    QListWidget* KeyCommands() const { return keyCommands_; }
    QListWidget* CurrentKeys() const { return currentKeys_; }
    QKeySequenceEdit* NewKey() const { return newKey_; }
    QPushButton* AssignButton() const { return assign_; }
    QPushButton* RemoveButton() const { return remove_; }
    QPushButton* ResetKeysButton() const { return resetKeys_; }

private:
    QWidget* MakeToolbarsPage();
    QWidget* MakeCommandsPage();
    QWidget* MakeKeyboardPage();
    void FillToolbars();
    void ToolbarSelected();
    void FillCommands(QListWidget* list, int category);
    void FillCurrentKeys();
    int SelectedKeyCommand() const;

    ToolbarCustomizer& customizer_;
    // The command categories both pages list, gathered once: the command table does not change.
    const std::vector<CommandCategory> categoryList_;
    QTabWidget* pages_;

    QListWidget* toolbars_ = nullptr;
    QPushButton* newBar_ = nullptr;
    QPushButton* renameBar_ = nullptr;
    QPushButton* deleteBar_ = nullptr;
    QPushButton* resetBar_ = nullptr;

    QListWidget* categories_ = nullptr;
    DragSourceList* commands_ = nullptr;
    DragSourceList* images_ = nullptr;

    QComboBox* keyCategory_ = nullptr;
    QListWidget* keyCommands_ = nullptr;
    QListWidget* currentKeys_ = nullptr;
    QKeySequenceEdit* newKey_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* resetKeys_ = nullptr;
};

}  // namespace nlt
