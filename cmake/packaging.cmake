# The Debian package: `cmake --build build --target package` writes mdx-gmouse_<version>_<arch>.deb
# into the build folder. The package installs under /usr whatever the build's prefix; the
# program finds its data beside itself (<bindir>/../share/mdx-gmouse).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mdx-gmouse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "mdx-gmouse developers")
set(CPACK_PACKAGE_CONTACT "mdx-gmouse developers <dev@mdx-gmouse.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the MIRODEX R520V gaming mouse")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Profiles, button functions, DPI stages, lighting and macros of the\n"
    "MIRODEX R520V gaming mouse (USB 18f8:1286), sent to the mouse as HID\n"
    "feature reports. A tray program keeps the mouse's software button\n"
    "functions working; the command line shows, imports, exports and applies\n"
    "profiles, and `mdx-gmouse check` tells what stands in the way.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its Wayland platform plugin at run time, out of sight of shlibdeps: without it the
# window cannot open on a Wayland session that has no Xwayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/res/debian/postinst ${PROJECT_SOURCE_DIR}/res/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's copyright file and the changelog lintian asks for (changelog.gz: a native package).
set(MDX_DEB_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/mdx-gmouse)
install(FILES res/debian/copyright DESTINATION ${MDX_DEB_DOCDIR})
configure_file(res/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(MDX_DEB_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(
  OUTPUT ${MDX_DEB_CHANGELOG}
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/debian/changelog > ${MDX_DEB_CHANGELOG}
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(deb_changelog ALL DEPENDS ${MDX_DEB_CHANGELOG})
install(FILES ${MDX_DEB_CHANGELOG} DESTINATION ${MDX_DEB_DOCDIR})

include(CPack)
