/*
 * Parses a trimmed decimal integer from a line edit and checks it against the inclusive range
 * low..high; empty or non-numeric text fails the parse, and e.g. "5" with low 1 and high 3 fails
 * the range check.
 */
#include "int_field.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QString>

#include "prompts.h"

namespace nlt {

bool ExchangeIntField(QWidget* owner, QLineEdit* edit, int low, int high, int& out) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok, 10);
    QString problem;
    if (!ok)
        problem = QCoreApplication::translate("nlt::IntField", "Введите целое число.");
    else if (value < low || value > high)
        problem = QCoreApplication::translate("nlt::IntField", "Введите целое число от %1 до %2.").arg(low).arg(high);
    if (!problem.isEmpty()) {
        Prompts::Current().Message(owner, ApplicationTitle(), problem);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    out = value;
    return true;
}

}  // namespace nlt
