# Turns files into a C++ header of byte arrays, so the server carries its page
# files in its binary and nothing has to be installed beside it.
#   cmake -DOUTPUT=header.h -DNAMES=kA|kB -DINPUTS=a.css|b.js -P EmbedFiles.cmake
# Each name becomes `inline constexpr char NAME[]` (the file's bytes and a
# closing zero) in namespace kavoret::server::assets.
string(REPLACE "|" ";" NAMES "${NAMES}")
string(REPLACE "|" ";" INPUTS "${INPUTS}")
list(LENGTH NAMES count)
list(LENGTH INPUTS inputs)
if(NOT count EQUAL inputs)
    message(FATAL_ERROR "EmbedFiles: ${count} names for ${inputs} files")
endif()
set(text "// Made by EmbedFiles.cmake from the server's page files; do not edit.\n#pragma once\n\nnamespace kavoret::server::assets {\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    list(GET NAMES ${i} name)
    list(GET INPUTS ${i} input)
    file(READ "${input}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND text "\ninline constexpr char ${name}[] = {\n    ${bytes}'\\0'};\n")
endforeach()
string(APPEND text "\n} // namespace kavoret::server::assets\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
