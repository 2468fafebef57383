# Every third-party library, found once; modules link the imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(EXPAT REQUIRED)
find_package(libzip REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(qpdf REQUIRED)
# qpdf 11.3's JSON holds a std::vector of itself in a nested class with a
# defaulted virtual destructor, which clang 16 instantiates while JSON is still
# incomplete. Clang builds see a copy whose destructor has an empty body.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_file(RAVILO_QPDF_JSON_HEADER qpdf/JSON.hh REQUIRED)
  file(READ "${RAVILO_QPDF_JSON_HEADER}" json_header)
  string(REPLACE "virtual ~JSON_array() = default;" "virtual ~JSON_array() {}" json_header "${json_header}")
  file(WRITE "${CMAKE_BINARY_DIR}/clang-compat/qpdf/JSON.hh" "${json_header}")
  include_directories(BEFORE SYSTEM "${CMAKE_BINARY_DIR}/clang-compat")
endif()
find_package(harfbuzz REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(date REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

pkg_check_modules(tesseract REQUIRED IMPORTED_TARGET tesseract)
pkg_check_modules(lept REQUIRED IMPORTED_TARGET lept)
pkg_check_modules(sentencepiece REQUIRED IMPORTED_TARGET sentencepiece)
pkg_check_modules(utf8proc REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(archive REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(re2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(pcre2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(hunspell REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(uchardet REQUIRED IMPORTED_TARGET uchardet)
pkg_check_modules(libsecret REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(httplib REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(libdeflate REQUIRED IMPORTED_TARGET libdeflate)

# Standalone Asio is header-only.
add_library(asio INTERFACE)
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio INTERFACE Threads::Threads)
# Asio looks for the coroutine TS under clang; clang 16 has the standard ones.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_definitions(asio INTERFACE ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1)
endif()

# ggml lives in the setup script's prefix, built from its pinned source.
list(APPEND CMAKE_PREFIX_PATH "${RAVILO_DEPS_PREFIX}/ggml")
find_package(ggml QUIET)
if(NOT ggml_FOUND)
  message(FATAL_ERROR "ggml not found under ${RAVILO_DEPS_PREFIX}/ggml: run scripts/setup.sh")
endif()

# PDFium is loaded at run time; tests and the driver get its pinned copy.
set(RAVILO_PDFIUM_LIBRARY "${RAVILO_DEPS_PREFIX}/pdfium/libpdfium.so")

# The desktop window: Debian's Dear ImGui 1.86 (its GLFW and OpenGL 3
# backends are inside libimgui.a), GLFW 3.3 and the system's OpenGL.
pkg_check_modules(imgui REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(glfw REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(stb REQUIRED IMPORTED_TARGET stb)
find_package(OpenGL REQUIRED)
set(RAVILO_PHOSPHOR_FONT "${RAVILO_DEPS_PREFIX}/phosphor/Phosphor.ttf")
