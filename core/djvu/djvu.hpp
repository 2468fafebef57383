// Front door of the DjVu module.
#pragma once

#include "core/djvu/djvu_tools.hpp"
