// A parameter's scaling steps as one line of text and back: the steps in
// order, separated by ';', each an operation and its operand: "+-40", "*0.1",
// "<<2", ">>8", "|0x10", "&0xFF" (a mask in hexadecimal). What the parameter
// editor shows and takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace nlt {

std::string CorrectionsText(const std::vector<CorrectionInfo>& steps);
// Empty (nullopt) when a step has no known operation or no number; an empty
// text is no steps.
std::optional<std::vector<CorrectionInfo>> ParseCorrections(std::string_view text);

}  // namespace nlt
