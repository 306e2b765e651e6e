# Makes the Debian package of BUILD_DIR into WORK and checks it: its file list, lintian without
# errors, and rv57ctl working from a temporary root the package was unpacked into.

function(fail)
    message(FATAL_ERROR ${ARGN})
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        fail("${ARGN} failed (${rc}):\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK})
file(GLOB debs ${WORK}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    fail("expected one package in ${WORK}, found: ${debs}")
endif()

# What it holds: the program folder, the links on the path, and the desktop's files.
run(dpkg-deb -c ${debs})
set(listing "${out}")
foreach(path ./usr/lib/rv57/rv57 ./usr/lib/rv57/rv57ctl ./usr/lib/rv57/skins/skin_main.ini
             ./usr/bin/rv57 ./usr/bin/rv57ctl ./usr/lib/udev/rules.d/70-rv57.rules
             ./usr/share/applications/rv57.desktop ./usr/share/icons/hicolor/48x48/apps/rv57.png
             ./usr/share/man/man1/rv57ctl.1.gz ./usr/share/doc/rv57/copyright
             ./etc/xdg/autostart/rv57.desktop ./usr/lib/rv57/rv57-access-helper
             ./usr/lib/rv57/rv57-vendor-node
             ./usr/share/polkit-1/actions/io.github.rv57.install-access-rule.policy
             ./usr/share/dbus-1/interfaces/com.example.RV57.Manager1.xml
             ./usr/share/dbus-1/interfaces/com.example.RV57.Device1.xml
             ./usr/share/bash-completion/completions/rv57ctl)
    string(REPLACE "." "\\." pattern "${path}")
    if(NOT listing MATCHES " ${pattern}( |\n)")
        fail("the package lacks ${path}:\n${listing}")
    endif()
endforeach()
# The helper and the node checker run as root: root's, and no one else may change them. The
# polkit action names the helper; the rule names the checker.
foreach(program rv57-access-helper rv57-vendor-node)
    if(NOT listing MATCHES "-rwxr-xr-x root/root [^\n]* ./usr/lib/rv57/${program}\n")
        fail("${program} is not root's 0755 file:\n${listing}")
    endif()
endforeach()
run(dpkg-deb -x ${debs} ${WORK}/root)
file(READ ${WORK}/root/usr/lib/udev/rules.d/70-rv57.rules rule)
if(NOT rule MATCHES "PROGRAM==\"/usr/lib/rv57/rv57-vendor-node %S%p\"")
    fail("the packaged rule does not run /usr/lib/rv57/rv57-vendor-node:\n${rule}")
endif()
file(READ ${WORK}/root/usr/share/polkit-1/actions/io.github.rv57.install-access-rule.policy policy)
if(NOT policy MATCHES "<annotate key=\"org.freedesktop.policykit.exec.path\">/usr/lib/rv57/rv57-access-helper</annotate>"
   OR NOT policy MATCHES "<allow_active>auth_admin_keep</allow_active>")
    fail("the polkit action does not name the installed helper with auth_admin_keep:\n${policy}")
endif()
run(dpkg-deb -f ${debs} Depends)
if(NOT out MATCHES "libqt6")
    fail("the package's dependencies do not name Qt: ${out}")
endif()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
    fail("lintian is missing (scripts/setup installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${debs} OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(out MATCHES "(^|\n)E: ")
    fail("lintian reports errors:\n${out}${err}")
endif()

# Unpacked into a temporary root, the linked rv57ctl finds its program folder and works.
run(${WORK}/root/usr/bin/rv57ctl --emulate devices)
if(NOT out MATCHES "062A:8530")
    fail("rv57ctl --emulate devices from the unpacked package: ${out}")
endif()
message(STATUS "package ${debs} checks out")
