# Renders every generated window with rv57-skinview as it looks at rest.
# Variables: SKINVIEW (the program), SKINS (the skin folder), OUT (where the PNG files go).
file(MAKE_DIRECTORY ${OUT})
file(GLOB_RECURSE descriptions RELATIVE ${SKINS} ${SKINS}/*.ini)
list(SORT descriptions)
set(failed 0)
foreach(desc ${descriptions})
    string(REPLACE "/" "_" name ${desc})
    string(REGEX REPLACE "\\.ini$" "" name ${name})
    string(REPLACE "/" "\\" file ${desc})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                            ${SKINVIEW} ${SKINS} ${file} ${OUT}/${name}.png
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(WARNING "rv57-skinview failed on ${desc}")
        set(failed 1)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "some previews could not be rendered")
endif()
