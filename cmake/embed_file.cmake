# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DHEADER=<header> -DNAME=<qualified name>
#       -P embed_file.cmake
#
# Writes a C++ source that defines the std::string_view NAME (declared extern
# in HEADER) as the bytes of INPUT, unchanged. Every byte becomes its own
# character literal '\xNN', so no byte needs escaping by hand and the file
# stays a real style sheet or script that tools can read.
file(READ ${INPUT} hex HEX)
# Sixteen bytes (32 hex digits) a line.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
cmake_path(GET INPUT FILENAME input_name)
file(WRITE ${OUTPUT}
  "// Generated from ${input_name} by cmake/embed_file.cmake: edit that file.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace {\n"
  "// The bytes of the file and a terminating zero, so that an empty file still\n"
  "// makes an array.\n"
  "const char kBytes[] = {\n${bytes}'\\0'};\n"
  "}  // namespace\n\n"
  "const std::string_view ${NAME}(kBytes, sizeof kBytes - 1);\n")
