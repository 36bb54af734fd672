#include "value_delegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace nlt {

namespace {
bool IsRealCell(const QModelIndex& index) {
    return index.data(Qt::EditRole).metaType().id() == QMetaType::Float;
}
}  // namespace

QWidget* nltValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QRegularExpression pattern(IsRealCell(index) ? QStringLiteral(R"([-+]?\d{0,15}([.,]\d{0,15})?([eE][-+]?\d{0,3})?)")
                                                 : QStringLiteral(R"(\+?\d{0,10})"));
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    return edit;
}

void nltValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr) return;
    edit->setText(index.data(Qt::DisplayRole).toString());
    edit->selectAll();
}

bool nltValueDelegate::ParseEntered(const QString& text, bool real, double& value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    if (real) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        value = t.toDouble(&ok);
        return ok;
    }
    qulonglong u = t.toULongLong(&ok, 10);
    if (!ok) return false;
    value = static_cast<double>(u);
    return true;
}

void nltValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr) return;
    double value = 0.0;
    // Text that is no number is dropped here; the cell keeps its value.
    if (!ParseEntered(edit->text(), IsRealCell(index), value)) return;
    model->setData(index, value, Qt::EditRole);
}

}  // namespace nlt
