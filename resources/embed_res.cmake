# Writes a C++ source file that holds a compiled resource file as bytes and hands them to
# the layer's resource loaders:
#   cmake -DINPUT=zanso.res -DOUTPUT=zanso_res.cpp -P embed_res.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from the compiled resource file; do not edit.\n"
  "#include \"platform/rc/res_reader_internal.h\"\n\n"
  "namespace rc {\n\n"
  "namespace {\n"
  "alignas(4) const unsigned char RESOURCE_FILE[] = {\n    ${bytes}\n};\n"
  "}  // namespace\n\n"
  "ResourceBytes ProgramResourceBytes()\n{\n"
  "    return ResourceBytes{RESOURCE_FILE, ${size}};\n}\n\n"
  "}  // namespace rc\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
