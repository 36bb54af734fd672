// A parameter's value as the command line shows it, in text and in JSON: the
// engineering value of the files' own types, or what a value format shows.
#pragma once

#include <string>

#include "json.h"
#include "model/records.h"

namespace nlt::cli {

// The value as the grid shows it: a real for value types 4 and 5, else a whole
// number; a value format as FormatTagText gives it.
std::string TagValueText(const opcTagInfo& t);

// The same as a JSON value: numbers as numbers (a float32 as the float it is),
// text and a value shown in hex or binary as the shown string, null before a
// reading of a value format.
void TagValueJson(JsonWriter& w, const opcTagInfo& t);

}  // namespace nlt::cli
