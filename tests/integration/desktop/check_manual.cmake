# rv57ctl --help and the manual page list the same commands and options. RV57CTL is the program,
# MANPAGE its page.

function(fail)
    message(FATAL_ERROR ${ARGN})
endfunction()

execute_process(COMMAND ${RV57CTL} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE help)
if(NOT rc EQUAL 0)
    fail("rv57ctl --help: ${rc}\n${out}${help}")
endif()
string(APPEND help "${out}")

# Commands: the first word of each line under "commands:".
string(REGEX REPLACE "^.*\ncommands:\n" "" listing "${help}")
string(REPLACE "\n" ";" listing "${listing}")
set(help_commands)
foreach(line IN LISTS listing)
    if(line MATCHES "^  ([a-z]+)")
        list(APPEND help_commands ${CMAKE_MATCH_1})
    endif()
endforeach()
# Options: those of the usage line (a command's own options are in its entry).
string(REGEX MATCH "usage:[^\n]*" usage "${help}")
string(REGEX MATCHALL "--[a-z-]+" help_options "${usage}")
list(APPEND help_options --help)

# The page: each entry of COMMANDS starts with .B or .BI and the command's name; options are
# the \-\-words of the page's OPTIONS section.
file(READ ${MANPAGE} page)
string(REGEX MATCH "\n\\.SH COMMANDS\n(.*)\n\\.SH EXIT STATUS" _ "${page}")
set(section "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n\\.SH OPTIONS\n(.*)\n\\.SH COMMANDS" _ "${page}")
set(options_section "${CMAKE_MATCH_1}")
if(NOT section OR NOT options_section)
    fail("${MANPAGE} has no OPTIONS or COMMANDS section")
endif()
string(REGEX MATCHALL "\n\\.(TP|TQ)\n\\.BR? *\"?[a-z]+|\n\\.(TP|TQ)\n\\.BI *\"?[a-z]+" entries "\n${section}")
set(page_commands)
foreach(entry IN LISTS entries)
    string(REGEX MATCH "[a-z]+$" name "${entry}")
    list(APPEND page_commands ${name})
endforeach()
string(REGEX MATCHALL "\\\\-\\\\-[a-z\\\\-]+" page_options "${options_section}")
list(TRANSFORM page_options REPLACE "\\\\-" "-")

foreach(kind commands options)
    list(REMOVE_DUPLICATES help_${kind})
    list(REMOVE_DUPLICATES page_${kind})
    list(SORT help_${kind})
    list(SORT page_${kind})
    if(NOT help_${kind} STREQUAL page_${kind})
        fail("${kind} differ: rv57ctl --help has [${help_${kind}}], the manual page [${page_${kind}}]")
    endif()
endforeach()
if(NOT help_commands)
    fail("no commands found in rv57ctl --help")
endif()
message(STATUS "rv57ctl --help and its manual page agree: ${help_commands}; ${help_options}")
