# Checks the files the desktop reads: the access rule for the keyboard's hidraw nodes and the
# menu and login entries. SOURCE_DIR is the project; WORK_DIR takes the rule as it is installed.

cmake_policy(SET CMP0057 NEW)  # IN_LIST

function(fail)
    message(FATAL_ERROR ${ARGN})
endfunction()

# The ids the keyboard model accepts, as the rule must match them (lower-case hex, as sysfs
# shows them).
file(READ ${SOURCE_DIR}/src/keyboard/protocol.h protocol)
string(REGEX MATCH "kRv57VendorId = 0x([0-9A-Fa-f]+)" _ "${protocol}")
string(TOLOWER "${CMAKE_MATCH_1}" vendor)
string(REGEX MATCH "kRv57ProductId = 0x([0-9A-Fa-f]+)" _ "${protocol}")
string(TOLOWER "${CMAKE_MATCH_1}" product)
if(NOT vendor OR NOT product)
    fail("the keyboard's ids are not found in src/keyboard/protocol.h")
endif()

# The rule: numbered below 73 (where uaccess tags become access rights), one rule that matches
# hidraw nodes of the keyboard's vendor and product only, of those only the node that the checker
# in the program folder finds to hold the vendor collection, and tags it for the seat's user
# without opening the node to everyone (no MODE, GROUP or OWNER) or running anything else.
file(GLOB rules RELATIVE ${SOURCE_DIR}/data/desktop ${SOURCE_DIR}/data/desktop/*.rules
     ${SOURCE_DIR}/data/desktop/*.rules.in)
if(NOT rules STREQUAL "70-rv57.rules.in")
    fail("expected one rule file 70-rv57.rules.in, found: ${rules}")
endif()
string(REGEX MATCH "^[0-9]+" number "${rules}")
if(NOT number LESS 73)
    fail("${rules} is numbered ${number}; uaccess works only below 73")
endif()
set(rule_file ${SOURCE_DIR}/data/desktop/${rules})
file(STRINGS ${rule_file} lines)
set(rule_count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
        continue()
    endif()
    math(EXPR rule_count "${rule_count} + 1")
    # The checker is given the node's folder in sysfs: the sysfs mount and the device's path.
    foreach(key "SUBSYSTEM==\"hidraw\"" "KERNEL==\"hidraw\\*\"" "ATTRS{idVendor}==\"${vendor}\""
                "ATTRS{idProduct}==\"${product}\"" "PROGRAM==\"@RV57_VENDOR_NODE@ %S%p\""
                "TAG\\+=\"uaccess\"")
        if(NOT line MATCHES "(^|, *)${key}(,|$)")
            fail("the rule lacks ${key}: ${line}")
        endif()
    endforeach()
    if(line MATCHES "MODE|GROUP|OWNER|RUN|IMPORT|PROGRAM.*PROGRAM|bInterfaceNumber")
        fail("the rule does more than test and tag the node: ${line}")
    endif()
    # Every key is KEY==value, KEY!=value, KEY+=value or KEY=value, separated by commas.
    string(REGEX REPLACE "[A-Za-z]+({[A-Za-z]+})?(==|!=|\\+=|=)\"[^\"]*\"" "K" shape "${line}")
    if(NOT shape MATCHES "^K(, *K)*$")
        fail("the rule is not a list of KEY op \"value\" pairs: ${line}")
    endif()
endforeach()
if(NOT rule_count EQUAL 1)
    fail("${rules} holds ${rule_count} rules, expected 1")
endif()
find_program(UDEVADM udevadm PATHS /usr/bin /bin /sbin /usr/sbin)
if(UDEVADM)
    execute_process(COMMAND ${UDEVADM} verify --help RESULT_VARIABLE has_verify OUTPUT_QUIET ERROR_QUIET)
    if(has_verify EQUAL 0)
        # As the package installs it.
        set(RV57_VENDOR_NODE /usr/lib/rv57/rv57-vendor-node)
        set(installed_rule ${WORK_DIR}/70-rv57.rules)
        configure_file(${rule_file} ${installed_rule} @ONLY)
        execute_process(COMMAND ${UDEVADM} verify ${installed_rule} RESULT_VARIABLE rc
                        OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT rc EQUAL 0)
            fail("udevadm verify ${rules}: ${out}${err}")
        endif()
    endif()
endif()

# The menu and login entries.
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
    fail("desktop-file-validate is missing (scripts/setup installs desktop-file-utils)")
endif()
foreach(entry rv57.desktop rv57-autostart.desktop)
    execute_process(COMMAND ${VALIDATE} ${SOURCE_DIR}/data/desktop/${entry} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR out MATCHES "error" OR err MATCHES "error")
        fail("desktop-file-validate ${entry}: ${out}${err}")
    endif()
endforeach()
file(STRINGS ${SOURCE_DIR}/data/desktop/rv57.desktop menu)
file(STRINGS ${SOURCE_DIR}/data/desktop/rv57-autostart.desktop login)
foreach(expected "Exec=rv57" "Icon=rv57" "Type=Application")
    if(NOT "${expected}" IN_LIST menu)
        fail("rv57.desktop lacks ${expected}")
    endif()
endforeach()
if(NOT "Exec=rv57 Hide" IN_LIST login)
    fail("the login entry does not start rv57 Hide")
endif()
message(STATUS "access rule and desktop entries check out")
