// Front door of the PDF module: the PDFium binding and engine, new documents,
// the page tools, page images and the text-layer test.
#pragma once

#include "core/pdf/image_file.hpp"
#include "core/pdf/loaded_document.hpp"
#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/pdf_tools.hpp"
#include "core/pdf/pdf_writer.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/pdf/text_usability.hpp"
