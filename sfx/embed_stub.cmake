# Compresses the padded stub STUB into one gzip stream GZ (modification time 0, no name) and
# writes OUT, a C++ source that holds the stream as constant data.
execute_process(COMMAND gzip -n -9 -c "${STUB}" OUTPUT_FILE "${GZ}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${STUB}")
endif()
file(SIZE "${GZ}" size)
file(READ "${GZ}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n    " bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Generated from crv98-sfx at build time: the stub as one gzip stream of ${size} bytes.\n"
  "#include \"sfx.h\"\n\n"
  "namespace crv {\n\n"
  "namespace {\n"
  "static const unsigned char kStub[] = {\n    ${bytes}\n};\n"
  "}  // namespace\n\n"
  "void GetCompressedStub(const uint8_t** data, size_t* size) {\n"
  "  *data = kStub;\n"
  "  *size = sizeof kStub;\n"
  "}\n\n"
  "}  // namespace crv\n")
file(RENAME "${OUT}.tmp" "${OUT}")
message(STATUS "crv98-sfx compressed: ${size} bytes")
