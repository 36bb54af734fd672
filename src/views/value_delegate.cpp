#include "value_delegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <limits>

namespace nlt {

QWidget* nltValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A value format is typed in its own terms (text, 0x..., 0b...): the
    // model parses it and says what it cannot take.
    if (IsTypedAsText(index)) return edit;
    const QRegularExpression pattern(QStringLiteral(R"([-+]?\d{0,15}([.,]\d{0,15})?([eE][-+]?\d{0,3})?)"));
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    return edit;
}

void nltValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr) return;
    edit->setText(index.data(Qt::DisplayRole).toString());
    edit->selectAll();
}

bool nltValueDelegate::IsTypedAsText(const QModelIndex& index) {
    return index.data(Qt::EditRole).typeId() == QMetaType::QString;
}

bool nltValueDelegate::ParseEntered(const QString& text, double& value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

void nltValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr) return;
    // An emptied editor changes nothing; a part of a number ("-", "1e") goes to
    // the model as no number, which it refuses with the parameter's range.
    if (edit->text().trimmed().isEmpty()) return;
    if (IsTypedAsText(index)) {
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    double value = 0.0;
    if (!ParseEntered(edit->text(), value)) value = std::numeric_limits<double>::quiet_NaN();
    model->setData(index, value, Qt::EditRole);
}

}  // namespace nlt
