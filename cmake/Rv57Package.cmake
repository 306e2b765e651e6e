# The Debian package (scripts/package runs cpack): the installed tree of `cmake --install` with
# prefix /usr, dependencies taken from the shared libraries the programs use, and the access rule
# applied when the package is installed.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rv57)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "RV57 utility developers <rv57-utility@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the RV57 USB gaming keyboard")
# The extended description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Programs the keys, backlight, performance settings and macros of the RV57
keyboard and updates its firmware. The program lives in the notification area
and keeps the keyboard's five profiles in files; rv57ctl does the same from the
command line. An access rule lets the user at the seat reach the keyboard
without root.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform plugin, for running natively on a Wayland session (QT_QPA_PLATFORM).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, udev, qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/data/desktop/postinst ${CMAKE_SOURCE_DIR}/data/desktop/postrm
    ${CMAKE_SOURCE_DIR}/data/desktop/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed through DESTDIR, so that the login entry goes to /etc as for any /usr install.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
