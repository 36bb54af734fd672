// The problems of a document's parameters (model/tag_checks.h) as the
// sentences the editor and the Save command show.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <vector>

#include "model/records.h"
#include "model/tag_checks.h"

namespace nlt {

class TagProblemTexts {
    Q_DECLARE_TR_FUNCTIONS(nlt::TagProblemTexts)
public:
    // One problem without the parameter's name.
    static QString Text(const TagProblem& problem, const std::vector<opcTagInfo>& tags);
};

// One line a problem, "«name»: problem", the first ten and how many more.
QString TagProblemsText(const std::vector<TagProblem>& problems, const std::vector<opcTagInfo>& tags);

}  // namespace nlt
