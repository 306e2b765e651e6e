# Installs BUILD_DIR with prefix /usr under DEST and checks what a user gets: every program in
# the program folder PROGRAM_DIR with the skins and icons beside them, rv57 and rv57ctl linked
# onto the path, and rv57ctl working when started through its link; the access rule, the menu
# and login entries, the theme icons and the manual pages where the desktop looks for them; the
# access rule and its helper naming the installed node checker.

function(fail)
    message(FATAL_ERROR ${ARGN})
endfunction()

file(REMOVE_RECURSE ${DEST})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    fail("cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(root ${DEST}/usr)
set(programs ${root}/${PROGRAM_DIR})
foreach(program rv57 rv57ctl rv57-skinview rv57-access-helper rv57-vendor-node)
    if(NOT EXISTS ${programs}/${program} OR IS_DIRECTORY ${programs}/${program})
        fail("${programs}/${program} is not installed")
    endif()
endforeach()
foreach(file skins/skin_main.ini skins/RV57/Device_Image.bmp Icon.ico IconUnplug.ico)
    if(NOT EXISTS ${programs}/${file})
        fail("${programs}/${file} is not installed")
    endif()
endforeach()
foreach(file lib/udev/rules.d/70-rv57.rules share/applications/rv57.desktop
             share/icons/hicolor/16x16/apps/rv57.png share/icons/hicolor/48x48/apps/rv57.png
             share/icons/hicolor/256x256/apps/rv57.png share/man/man1/rv57.1.gz
             share/man/man1/rv57ctl.1.gz share/polkit-1/actions/io.github.rv57.install-access-rule.policy)
    if(NOT EXISTS ${root}/${file})
        fail("${root}/${file} is not installed")
    endif()
endforeach()
if(NOT EXISTS ${DEST}/etc/xdg/autostart/rv57.desktop)
    fail("the login entry ${DEST}/etc/xdg/autostart/rv57.desktop is not installed")
endif()
file(GLOB strays LIST_DIRECTORIES true ${root}/*)
list(REMOVE_ITEM strays ${root}/bin ${root}/lib ${root}/share)
if(strays)
    fail("installed outside bin/, lib/ and share/: ${strays}")
endif()
file(GLOB strays LIST_DIRECTORIES true ${DEST}/*)
list(REMOVE_ITEM strays ${root} ${DEST}/etc)
if(strays)
    fail("installed outside /usr and /etc: ${strays}")
endif()

# The installed rule runs the installed node checker by the path it has on the target system,
# and the helper writes the same rule.
file(READ ${root}/lib/udev/rules.d/70-rv57.rules rule)
if(NOT rule MATCHES "PROGRAM==\"/usr/${PROGRAM_DIR}/rv57-vendor-node %S%p\"" OR rule MATCHES "@")
    fail("the installed rule does not run /usr/${PROGRAM_DIR}/rv57-vendor-node:\n${rule}")
endif()
file(READ ${programs}/rv57-access-helper helper)
string(STRIP "${rule}" rule)
string(FIND "${helper}" "<<'RV57RULE'\n${rule}\nRV57RULE\n" at)
if(at EQUAL -1)
    fail("the installed helper does not carry the installed rule:\n${helper}")
endif()

foreach(program rv57 rv57ctl)
    set(link ${root}/bin/${program})
    if(NOT IS_SYMLINK ${link})
        fail("${link} is not a link")
    endif()
    file(REAL_PATH ${link} target)
    file(REAL_PATH ${programs}/${program} expected)
    if(NOT target STREQUAL expected)
        fail("${link} leads to ${target}, not ${expected}")
    endif()
endforeach()

# Through its link, rv57ctl runs and knows its commands.
execute_process(COMMAND ${root}/bin/rv57ctl --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err MATCHES "sync")
    fail("installed rv57ctl --help: ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${root}/bin/rv57ctl profile default 0 ${DEST}/p.RV57 RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${DEST}/p.RV57)
    fail("installed rv57ctl could not write a profile: ${rc}\n${err}")
endif()
message(STATUS "installed tree under ${root} checks out")
