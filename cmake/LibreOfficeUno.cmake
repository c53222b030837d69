# LibreOffice's UNO API for C++: the office's runtime libraries and the headers of the UNO types a
# target uses, generated at build time from the office's type database (package libreoffice-dev).
set(LO_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "The office's program folder")
set(LO_SDK_DIR /usr/lib/libreoffice/sdk CACHE PATH "The office's SDK folder")
find_program(LO_CPPUMAKER cppumaker PATHS ${LO_SDK_DIR}/bin NO_DEFAULT_PATH REQUIRED)
find_path(LO_INCLUDE_DIR sal/config.h PATHS /usr/include/libreoffice ${LO_SDK_DIR}/include REQUIRED)
set(LO_TYPE_DBS ${LO_PROGRAM_DIR}/types.rdb ${LO_PROGRAM_DIR}/types/offapi.rdb)
foreach(db ${LO_TYPE_DBS})
    if(NOT EXISTS ${db})
        message(FATAL_ERROR "The office's type database ${db} is missing (packages libreoffice-dev, libreoffice-calc)")
    endif()
endforeach()

# mirelon_uno_headers(target TYPES com.sun.star.x.Y ...): generates the types' headers (with those
# they depend on) and lets target include and link them.
function(mirelon_uno_headers target)
    cmake_parse_arguments(ARG "" "" "TYPES" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/uno_headers)
    list(JOIN ARG_TYPES ";" types)
    add_custom_command(
        OUTPUT ${out}/stamp
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}/com
        COMMAND ${LO_CPPUMAKER} -O${out} "-T${types}" ${LO_TYPE_DBS}
        COMMAND ${CMAKE_COMMAND} -E touch ${out}/stamp
        DEPENDS ${LO_TYPE_DBS}
        COMMENT "Generating UNO headers for ${target}"
        VERBATIM)
    add_custom_target(${target}_uno_headers DEPENDS ${out}/stamp)
    add_dependencies(${target} ${target}_uno_headers)
    # The office's own headers are not ours to warn about.
    target_include_directories(${target} SYSTEM PRIVATE ${out} ${LO_INCLUDE_DIR})
    target_compile_definitions(${target} PRIVATE LINUX UNX CPPU_ENV=gcc3
                                                 MIRELON_LO_PROGRAM_DIR="${LO_PROGRAM_DIR}")
    # The runtime libraries load their own companions from the program folder, so they are found
    # there at run time too.
    target_link_libraries(${target} PUBLIC ${LO_PROGRAM_DIR}/libuno_cppuhelpergcc3.so.3
                                           ${LO_PROGRAM_DIR}/libuno_cppu.so.3 ${LO_PROGRAM_DIR}/libuno_sal.so.3)
    target_link_options(${target} INTERFACE "LINKER:-rpath,${LO_PROGRAM_DIR}" "LINKER:-rpath-link,${LO_PROGRAM_DIR}")
endfunction()
