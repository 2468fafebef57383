// Front door of the document module: the shared rich-text model, its queries
// and table operations, the editing layer and undo history, file kinds,
// read/write dispatch with atomic saving, the symbol interner and metrics.
#pragma once

#include "core/document/edit.hpp"
#include "core/document/history.hpp"
#include "core/document/io.hpp"
#include "core/document/kind.hpp"
#include "core/document/metrics.hpp"
#include "core/document/model.hpp"
#include "core/document/page.hpp"
#include "core/document/shared_bytes.hpp"
#include "core/document/symbol.hpp"
