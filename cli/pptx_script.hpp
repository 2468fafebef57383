// "pptx new" and "pptx edit": a new presentation, and a list of edits applied
// to one and saved through the verified save.
#pragma once

#include "cli/command.hpp"

namespace cli {

int run_pptx_new(Args args);
// IN OUT --script EDITS.jsonl: one JSON object per line, {"op": ...}.
int run_pptx_edit(Args args);

} // namespace cli
