# One static library per core module: core/<name>/ becomes target core_<name>,
# built from every .cpp in that folder (subfolders included). Include paths are
# rooted at the checkout: #include "core/<name>/<file>.hpp".
function(ravilo_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(core_${name} STATIC ${sources})
    target_include_directories(core_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(core_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(core_${name} INTERFACE)
    target_include_directories(core_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(core_${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY RAVILO_CORE_MODULES core_${name})
endfunction()

# A test program per folder of tests/: every *_test.cpp in it, linked with
# gtest_main, tests/support and the libraries given (by default the core module of the same
# name). Tests run with the checkout root as working directory; ENVIRONMENT
# gives them extra VAR=value settings. THREADS marks a program whose tests run
# our code on several threads: such tests carry the label `threads`, and the
# target `threaded_tests` builds every such program (scripts/tsan.sh runs them).
function(ravilo_test name)
  cmake_parse_arguments(ARG "THREADS" "" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} test_support GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(test_${name} PRIVATE
    RAVILO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RAVILO_PDFIUM_LIBRARY="${RAVILO_PDFIUM_LIBRARY}"
    RAVILO_CLI_PATH="$<TARGET_FILE:ravilo-cli>")
  set(properties TIMEOUT 600)
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # Discovered tests take no directory labels; tests/CMakeLists.txt labels the rest.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/app/")
    list(APPEND properties LABELS app)
  elseif(ARG_THREADS)
    list(APPEND properties LABELS threads)
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests test_${name})
  endif()
  gtest_discover_tests(test_${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
