# rv57ctl's bash completion offers the commands rv57ctl --help lists, and the words of the
# commands that take names, macro names from a store it leaves as it is. RV57CTL is the program,
# SCRIPT the completion, STORE a macro store ("Jump", "", "ABCDEFGHIJKLMNO", "Jump#1"), WORK a
# folder of the test's own.
cmake_minimum_required(VERSION 3.20)
get_filename_component(RV57CTL_DIR "${RV57CTL}" DIRECTORY)

function(fail)
    message(FATAL_ERROR ${ARGN})
endfunction()

# The words the completion offers for the command line `words` (a list, the last one being
# completed).
function(complete out words)
    list(JOIN words "\" \"" quoted)
    execute_process(
        COMMAND bash -c "PATH='${RV57CTL_DIR}':$PATH; source '${SCRIPT}'; COMP_WORDS=(\"${quoted}\"); COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _rv57ctl; printf '%s\\n' \"\${COMPREPLY[@]}\""
        RESULT_VARIABLE rc OUTPUT_VARIABLE words ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        fail("completing ${words}: ${rc} ${err}")

    endif()
    string(STRIP "${words}" words)
    string(REPLACE "\n" ";" words "${words}")
    set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Each case is "WORD,WORD,...,PARTIAL|OFFERED,OFFERED,...": the words typed, then what the
# completion must offer for the last one.
function(check_cases)
    foreach(case ${ARGN})
        string(REPLACE "," ";" case "${case}")
        string(REGEX REPLACE "^.*\\|" "" expected "${case}")
        string(REGEX REPLACE "\\|.*$" "" words "${case}")
        complete(got "${words}")
        if(NOT got STREQUAL expected)
            fail("completing \"${words}\": expected \"${expected}\", got \"${got}\"")
        endif()
    endforeach()
endfunction()

execute_process(COMMAND ${RV57CTL} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE help)
string(REGEX REPLACE "^.*\ncommands:\n" "" listing "${help}")
string(REPLACE "\n" ";" listing "${listing}")
complete(offered "rv57ctl;")
foreach(line IN LISTS listing)
    if(line MATCHES "^  ([a-z-]+)")
        if(NOT CMAKE_MATCH_1 IN_LIST offered)
            fail("the completion does not offer the command ${CMAKE_MATCH_1} (offers: ${offered})")
        endif()
    endif()
endforeach()

# Each case: the words, the last one being completed, then what is offered (commas for list
# separators).
check_cases(
        "rv57ctl,--json,profile,activate,|0,1,2,3,4"
        "rv57ctl,light,effect,br|breathe"
        "rv57ctl,light,effect,breathe,--colour,p|purple"
        "rv57ctl,--config,/tmp,profile,l|list,link"
        "rv57ctl,--js|--json"
        "rv57ctl,key,M2,media,play|play-pause"
        "rv57ctl,light,side,st|streamer"
        "rv57ctl,repeat,--delay,0.|0.25,0.5,0.75"
        "rv57ctl,game-mode,on,--no-alt-t|--no-alt-tab"
        "rv57ctl,light,m|map"
        "rv57ctl,light,map,|1,2,3,4,5"
        "rv57ctl,light,map,2,--key,es|ESC="
        "rv57ctl,light,map,2,--key,ESC=bl|ESC=blue"
        "rv57ctl,light,map,2,--|--key,--clear"
        "rv57ctl,profile,i|import"
        "rv57ctl,profile,import,x.RV57,|0,1,2,3,4"
        "rv57ctl,macro,|check,list,import,export"
        "rv57ctl,key,M1,c|combo"
        "rv57ctl,key,M1,macro,Spam,--until-p|--until-press"
        "rv57ctl,--device,1,key,M3,repeat,A,--c|--count"
        "rv57ctl,--dev|--device")

# Macro names from the store of the --config folder, read without writing it; a folder without
# a store offers none and gets none.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/with" "${WORK}/without")
file(COPY_FILE "${STORE}" "${WORK}/with/macro.kov")
file(SHA256 "${WORK}/with/macro.kov" before)
check_cases(
        "rv57ctl,--config,${WORK}/with,macro,export,J|Jump,Jump#1"
        "rv57ctl,--config,${WORK}/with,key,M1,macro,A|ABCDEFGHIJKLMNO"
        "rv57ctl,--config,${WORK}/with,--device,0,key,M2,macro,|Jump,ABCDEFGHIJKLMNO,Jump#1"
        "rv57ctl,--config,${WORK}/without,macro,export,|")
file(SHA256 "${WORK}/with/macro.kov" after)
if(NOT before STREQUAL after)
    fail("completing macro names changed the macro store")
endif()
if(EXISTS "${WORK}/without/macro.kov")
    fail("completing macro names created a macro store")
endif()
