// Test-only: a small OLE compound file (512-byte sectors, one allocation
// table sector, every stream in ordinary sectors), as an office program
// stores a password-protected package or a legacy document.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct CompoundStream {
    std::string name; // ASCII
    std::string data;
};

struct CompoundOptions {
    // The directory's chain points back at itself: a damaged file.
    bool looping_directory = false;
};

std::string compound_file(const std::vector<CompoundStream>& streams, CompoundOptions options = {});

} // namespace test_support
