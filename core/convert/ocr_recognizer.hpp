// The OCR engine as the converter's recognizer.
#pragma once

#include <memory>

#include "core/convert/converter.hpp"
#include "core/ocr/ocr_engine.hpp"

namespace core::convert {

// Adapts the shared OCR engine to Recognizer and keeps only the text of its result. The engine
// must not be null. Cancel is checked before a page; a started page runs to its end.
class OcrRecognizer : public Recognizer {
public:
    explicit OcrRecognizer(std::shared_ptr<const ocr::OcrEngine> engine) : m_engine(std::move(engine)) {}

    Result<std::string> recognize(const pdf::RgbaImage& page, const CancelToken& cancel) override {
        TRY(cancel.check());
        auto result = TRY(m_engine->recognize(page));
        return std::move(result.text);
    }

private:
    std::shared_ptr<const ocr::OcrEngine> m_engine;
};

} // namespace core::convert
