# Writes a C++ file defining cli::driver::help_text from the help that
# ravilo-cli-commands prints: -DPROGRAM=<binary> -DOUTPUT=<file.cpp>.
execute_process(COMMAND "${PROGRAM}" help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} help failed: ${status}")
endif()
# A raw string literal keeps the text as it is; the delimiter cannot occur in help.
file(WRITE "${OUTPUT}.tmp"
  "#include \"cli/driver/help_text.hpp\"\n\n"
  "const std::string_view cli::driver::help_text = R\"help(${help})help\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
