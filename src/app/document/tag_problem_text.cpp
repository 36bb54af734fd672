/*
 * Turns parameter check problems into the Russian sentences that the dialogs show. Text() phrases
 * one problem, naming an overlapping parameter through its record; TagProblemsText() puts each
 * problem after its parameter's name, one per line, up to a limit.
 */
#include "document/tag_problem_text.h"

#include <QStringList>

#include "text/encoding.h"

namespace nlt {

namespace {

// Takes the first record with this id, converted from CP1251. With no such record, the id itself
// is shown as the name.
QString NameOf(int32_t id, const std::vector<opcTagInfo>& tags) {
    for (const opcTagInfo& t : tags)
        if (t.id == id) return QString::fromStdString(Cp1251ToUtf8(t.name));
    return QString::number(id);
}

}  // namespace

QString TagProblemTexts::Text(const TagProblem& p, const std::vector<opcTagInfo>& tags) {
    switch (p.kind) {
        case TagProblemKind::ReadFunctionInvalid:
            return tr("функция чтения %1 не читает (нужна 01-04)").arg(p.value);
        case TagProblemKind::WriteFunctionDoesNotWrite:
            return tr("функция записи %1 не пишет (нужна 05, 06, 15 или 16)").arg(p.value);
        case TagProblemKind::WideValueOnBits:
            return tr("32-битное значение не помещается в катушки и дискретные входы (функция %1)").arg(p.value);
        case TagProblemKind::AddressOutOfRange:
            return tr("адрес %1 вне диапазона 0-65535").arg(p.value);
        case TagProblemKind::WriteAddressOutOfRange:
            return tr("адрес записи %1 вне диапазона 0-65535").arg(p.value);
        case TagProblemKind::Overlap:
            return tr("регистр %1 занят параметром «%2» того же прибора и функции")
                .arg(p.value)
                .arg(NameOf(p.otherId, tags));
    }
    // Reached only for a kind the switch does not list; the sentence is then empty.
    return {};
}

QString TagProblemsText(const std::vector<TagProblem>& problems, const std::vector<opcTagInfo>& tags) {
    // For example, 13 problems give 10 lines followed by "и ещё ошибок: 3".
    constexpr size_t kShown = 10;
    QStringList lines;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        lines << TagProblemTexts::tr("«%1»: %2").arg(NameOf(problems[i].id, tags), TagProblemTexts::Text(problems[i], tags));
    if (problems.size() > kShown)
        lines << TagProblemTexts::tr("и ещё ошибок: %1").arg(problems.size() - kShown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace nlt
