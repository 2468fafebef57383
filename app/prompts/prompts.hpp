// The program's built-in prompt templates, in seeding order.
#pragma once

#include <span>

#include "core/ai/templates.hpp"

namespace app::prompts {

std::span<const core::ai::BuiltinTemplate> builtin_templates();

} // namespace app::prompts
