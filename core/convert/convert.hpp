// Front door of the conversion module.
#pragma once

#include "core/convert/converter.hpp"
#include "core/convert/format.hpp"
#include "core/convert/soffice.hpp"
#include "core/convert/write_pages.hpp"
