# Writes a C++ source with the built-in ROM images as byte arrays.
# cmake -DIN_DIR=... -DOUT=... -P embed_roms.cmake
set(images
    basic.bin kBuiltinBasic
    kernal.bin kBuiltinKernal
    3p1_lo.bin kBuiltinFunctionLow
    3p1_hi.bin kBuiltinFunctionHigh)
set(text "// Generated from the firmware images; do not edit.\n#include \"roms/builtin.h\"\n\n")
list(LENGTH images count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET images ${i} file)
    list(GET images ${j} name)
    file(READ "${IN_DIR}/${file}" hex HEX)
    string(LENGTH "${hex}" len)
    if(NOT len EQUAL 32768)
        message(FATAL_ERROR "${file} is not 16384 bytes")
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
    string(APPEND text "const uint8_t ${name}[16384] = {\n${bytes}\n};\n\n")
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
