# The web build (emscripten): the core, the browser host and the page, into
# ${CMAKE_BINARY_DIR}/site. No SDL, tests or benchmarks. zlib, libpng and
# adplug's OPL3 emulator are compiled from their Debian sources, unpacked in
# TEDBOX_WEB_DEPS by scripts/fetch-web-sources.sh (make web runs it).
enable_language(C)
set(CMAKE_C_FLAGS_RELEASE "-O2")
set(TEDBOX_WEB_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "The unpacked Debian sources of the web build's libraries")
foreach(dep zlib/zlib.h libpng/png.h adplug/src/nukedopl.c)
    if(NOT EXISTS ${TEDBOX_WEB_DEPS}/${dep})
        message(FATAL_ERROR "tedbox: ${TEDBOX_WEB_DEPS}/${dep} is missing: run scripts/fetch-web-sources.sh ${TEDBOX_WEB_DEPS}")
    endif()
endforeach()

# Includes as the native build sees them: <zlib.h>, <png.h>, <adplug/nemuopl.h>.
set(WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${WEB_INCLUDE}/adplug)
configure_file(${TEDBOX_WEB_DEPS}/libpng/scripts/pnglibconf.h.prebuilt ${WEB_INCLUDE}/pnglibconf.h COPYONLY)
foreach(h nemuopl.h opl.h nukedopl.h)
    configure_file(${TEDBOX_WEB_DEPS}/adplug/src/${h} ${WEB_INCLUDE}/adplug/${h} COPYONLY)
endforeach()

set(ZLIB_DIR ${TEDBOX_WEB_DEPS}/zlib)
add_library(web_zlib STATIC
    ${ZLIB_DIR}/adler32.c ${ZLIB_DIR}/compress.c ${ZLIB_DIR}/crc32.c ${ZLIB_DIR}/deflate.c
    ${ZLIB_DIR}/infback.c ${ZLIB_DIR}/inffast.c ${ZLIB_DIR}/inflate.c ${ZLIB_DIR}/inftrees.c
    ${ZLIB_DIR}/trees.c ${ZLIB_DIR}/uncompr.c ${ZLIB_DIR}/zutil.c)
target_include_directories(web_zlib PUBLIC ${ZLIB_DIR})
target_compile_options(web_zlib PRIVATE -w -DHAVE_UNISTD_H)

# libpng's error path is setjmp/longjmp: it is built without exceptions.
set(PNG_DIR ${TEDBOX_WEB_DEPS}/libpng)
add_library(web_png STATIC
    ${PNG_DIR}/png.c ${PNG_DIR}/pngerror.c ${PNG_DIR}/pngget.c ${PNG_DIR}/pngmem.c ${PNG_DIR}/pngpread.c
    ${PNG_DIR}/pngread.c ${PNG_DIR}/pngrio.c ${PNG_DIR}/pngrtran.c ${PNG_DIR}/pngrutil.c ${PNG_DIR}/pngset.c
    ${PNG_DIR}/pngtrans.c ${PNG_DIR}/pngwio.c ${PNG_DIR}/pngwrite.c ${PNG_DIR}/pngwtran.c ${PNG_DIR}/pngwutil.c)
target_include_directories(web_png PUBLIC ${PNG_DIR} ${WEB_INCLUDE})
target_compile_options(web_png PRIVATE -w)
target_link_libraries(web_png PUBLIC web_zlib)

add_library(web_opl STATIC ${TEDBOX_WEB_DEPS}/adplug/src/nukedopl.c ${TEDBOX_WEB_DEPS}/adplug/src/nemuopl.cpp)
target_include_directories(web_opl PUBLIC ${WEB_INCLUDE} PRIVATE ${TEDBOX_WEB_DEPS}/adplug/src)
target_compile_options(web_opl PRIVATE -w)

# The loop leaves a frame by a C++ exception (reset, exit); Asyncify lets
# the blocking waits give the page its event loop back.
set(WEB_CXX_FLAGS -fexceptions)
set(WEB_LINK_FLAGS -fexceptions -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576 -sENVIRONMENT=web,worker,node
    "-sEXPORTED_RUNTIME_METHODS=['FS']" -sEXIT_RUNTIME=0)

set(WEB_CORE_SOURCES ${CORE_SOURCES})
list(FILTER WEB_CORE_SOURCES EXCLUDE REGEX "/src/host/headless/")
file(GLOB WEB_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/*.cpp)
add_executable(tedbox-web ${WEB_CORE_SOURCES} ${ROMS_CPP} ${WEB_HOST_SOURCES})
target_include_directories(tedbox-web PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(tedbox-web PRIVATE ${WEB_CXX_FLAGS})
target_link_options(tedbox-web PRIVATE ${WEB_LINK_FLAGS})
target_link_libraries(tedbox-web PRIVATE web_png web_zlib web_opl)
set_target_properties(tedbox-web PROPERTIES OUTPUT_NAME tedbox SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)

# The page itself, next to the .js and .wasm.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(WEB_SITE_FILES)
foreach(f IN LISTS WEB_PAGE_FILES)
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${f} ${CMAKE_BINARY_DIR}/site/${name} DEPENDS ${f})
    list(APPEND WEB_SITE_FILES ${CMAKE_BINARY_DIR}/site/${name})
endforeach()
add_custom_target(web_page ALL DEPENDS ${WEB_SITE_FILES})
