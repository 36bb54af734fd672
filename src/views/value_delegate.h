// In-place editor of the value column: a line edit that takes an unsigned whole
// number for integer tags and a real number (point or comma) for value types 4
// and 5. What the editor accepts goes to the model, which hands the write over.
#pragma once

#include <QStyledItemDelegate>

namespace nlt {

class nltValueDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Parses what a user typed into a cell of that kind; false when it is no number.
    static bool ParseEntered(const QString& text, bool real, double& value);
};

}  // namespace nlt
