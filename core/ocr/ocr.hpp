// Front door of the OCR module.
#pragma once

#include "core/ocr/ocr_document.hpp"
#include "core/ocr/ocr_engine.hpp"
#include "core/ocr/ocr_types.hpp"
#include "core/ocr/parallel_recognition.hpp"
#include "core/ocr/apostrophes.hpp"
#include "core/ocr/searchable_pdf.hpp"
#include "core/ocr/text_layer.hpp"
#include "core/ocr/text_layer_font.hpp"
