// The check a downloaded or imported OCR language file passes before use.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/downloads/traineddata.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file =
        std::filesystem::temp_directory_path() / ("ravilo-fuzz-" + std::to_string(::getpid()) + ".traineddata");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)core::downloads::validate_traineddata(file);
    return 0;
}
