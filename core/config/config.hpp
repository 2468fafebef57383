// The settings of the program: the record, its sections, reading and writing
// settings.toml, and the conversion of period settings.
#pragma once

#include "core/config/period.hpp"
#include "core/config/session.hpp"
#include "core/config/settings.hpp"
