// In-place editor of the value column: a line edit that takes a number with a
// sign and decimals (a point or a comma as the decimal mark), whatever the
// parameter's type, since its scaling steps can show either. What it takes goes
// to the model, which refuses, with the parameter's range, a value the
// parameter cannot hold, and hands the others over to be written.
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

    // Parses what a user typed (a point or a comma as the decimal mark); false
    // when it is no number.
    // The cell holds a value format, edited as text (its EditRole is a string).
    static bool IsTypedAsText(const QModelIndex& index);
    static bool ParseEntered(const QString& text, double& value);
};

}  // namespace nlt
