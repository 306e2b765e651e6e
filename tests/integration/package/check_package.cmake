# Makes the Debian package of BUILD_DIR into WORK and checks it: its file list, lintian without
# errors, and the package installed into a temporary root with its own empty package database
# (the machine's own is never touched): rv57ctl works from there and keeps its files out of the
# program folder, removing keeps only the login entry (which then starts nothing), and purging
# leaves nothing at all.

cmake_policy(SET CMP0057 NEW)  # IN_LIST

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
             ./usr/share/bash-completion/completions/rv57ctl
             ./usr/share/metainfo/com.example.rv57.metainfo.xml ./usr/share/doc/rv57/guide.html)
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
run(dpkg-deb -x ${debs} ${WORK}/unpacked)
file(READ ${WORK}/unpacked/usr/lib/udev/rules.d/70-rv57.rules rule)
if(NOT rule MATCHES "PROGRAM==\"/usr/lib/rv57/rv57-vendor-node %S%p\"")
    fail("the packaged rule does not run /usr/lib/rv57/rv57-vendor-node:\n${rule}")
endif()
file(READ ${WORK}/unpacked/usr/share/polkit-1/actions/io.github.rv57.install-access-rule.policy policy)
if(NOT policy MATCHES "<annotate key=\"org.freedesktop.policykit.exec.path\">/usr/lib/rv57/rv57-access-helper</annotate>"
   OR NOT policy MATCHES "<allow_active>auth_admin_keep</allow_active>")
    fail("the polkit action does not name the installed helper with auth_admin_keep:\n${policy}")
endif()
run(dpkg-deb -f ${debs} Depends)
if(NOT out MATCHES "libqt6")
    fail("the package's dependencies do not name Qt: ${out}")
endif()
# What a keyboard tool should weigh: the skins ship as PNG.
run(dpkg-deb -f ${debs} Installed-Size)
string(STRIP "${out}" installed_kib)
if(NOT installed_kib LESS 20480)
    fail("the package installs ${installed_kib} KiB, not under 20 MiB")
endif()
run(dpkg-deb -f ${debs} Recommends)
if(NOT out MATCHES "(^|, )qt6-wayland(,|\n|$)")
    fail("the package does not recommend Qt's Wayland platform plugin: ${out}")
endif()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
    fail("lintian is missing (scripts/setup installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${debs} OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(out MATCHES "(^|\n)E: ")
    fail("lintian reports errors:\n${out}${err}")
endif()

# A root of its own: an empty package database, and maintainer scripts run outside it with
# DPKG_ROOT set, so that they leave the machine's udev alone.
set(root ${WORK}/root)
foreach(folder var/lib/dpkg/info var/lib/dpkg/updates var/lib/dpkg/triggers)
    file(MAKE_DIRECTORY ${root}/${folder})
endforeach()
file(WRITE ${root}/var/lib/dpkg/status "")
file(WRITE ${root}/var/lib/dpkg/available "")
set(dpkg dpkg --root=${root} --log=/dev/null --force-script-chrootless --force-depends
         --force-unsafe-io)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
    list(APPEND dpkg --force-not-root)
endif()

# Everything in the root but the package database itself.
function(list_root var)
    file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
    list(FILTER found EXCLUDE REGEX "^var/lib/dpkg(/|$)")
    list(SORT found)
    set(${var} "${found}" PARENT_SCOPE)
endfunction()
list_root(before)

run(${dpkg} -i ${debs})
run(dpkg-query --root=${root} -W -f=\${Status} rv57)
if(NOT out STREQUAL "install ok installed")
    fail("after dpkg -i the package is \"${out}\"")
endif()

# The linked rv57ctl finds its program folder and works; as root it too keeps its files in its own
# XDG folder, never inside the installed program folder.
set(xdg ${WORK}/xdg)
run(${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${xdg} ${root}/usr/bin/rv57ctl --emulate devices)
if(NOT out MATCHES "062A:8530")
    fail("rv57ctl --emulate devices from the installed package: ${out}")
endif()
run(${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${xdg} ${root}/usr/bin/rv57ctl --emulate sync)
if(EXISTS ${root}/usr/lib/rv57/config)
    fail("rv57ctl made config/ inside the installed program folder")
endif()
if(NOT EXISTS ${xdg}/rv57/Default1.RV57)
    fail("rv57ctl --emulate sync kept no profiles in ${xdg}/rv57/")
endif()

# The user guide where "?" looks for it: the README's user part as HTML, without the developers'
# sections and without Markdown left over.
set(guide ${root}/usr/share/doc/rv57/guide.html)
file(READ ${guide} page)
foreach(expected "<h3 id=\"the-main-window\">The main window</h3>" "<code>rv57ctl" "<li>"
                 "<h2 id=\"files\">")
    if(NOT page MATCHES "${expected}")
        fail("the user guide lacks ${expected}")
    endif()
endforeach()
if(page MATCHES "`|\n#|Benchmark figures|scripts/test")
    fail("the user guide holds Markdown or the developers' part")
endif()

# The installed entries and metadata pass the desktop's validators.
find_program(VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT VALIDATE OR NOT APPSTREAMCLI)
    fail("desktop-file-validate or appstreamcli is missing (scripts/setup installs them)")
endif()
foreach(entry usr/share/applications/rv57.desktop etc/xdg/autostart/rv57.desktop)
    run(${VALIDATE} ${root}/${entry})
    if(out MATCHES "error|warning")
        fail("desktop-file-validate ${entry}:\n${out}")
    endif()
endforeach()
file(GLOB metainfo ${root}/usr/share/metainfo/*.metainfo.xml)
if(NOT metainfo)
    fail("the package installs no AppStream metadata in /usr/share/metainfo")
endif()
run(${APPSTREAMCLI} validate --pedantic --no-net --no-color ${metainfo})

# Removed: only the login entry stays (a conffile), and it starts nothing without the program.
run(${dpkg} -r rv57)
list_root(removed)
list(REMOVE_ITEM removed ${before})
set(login etc/xdg/autostart/rv57.desktop)
file(STRINGS ${root}/${login} entry)
if(NOT "TryExec=rv57" IN_LIST entry)
    fail("the login entry left after removal lacks TryExec=rv57")
endif()
list(REMOVE_ITEM removed etc etc/xdg etc/xdg/autostart ${login})
if(removed)
    fail("dpkg -r left behind:\n${removed}")
endif()

# Purged: nothing is left.
run(${dpkg} -P rv57)
list_root(after)
list(REMOVE_ITEM after ${before})
if(after)
    fail("dpkg -P left behind:\n${after}")
endif()
execute_process(COMMAND dpkg-query --root=${root} -W -f=\${Status} rv57 OUTPUT_VARIABLE out
                ERROR_QUIET)
if(out MATCHES "installed|config-files")
    fail("after dpkg -P the package is \"${out}\"")
endif()
message(STATUS "package ${debs} checks out")
