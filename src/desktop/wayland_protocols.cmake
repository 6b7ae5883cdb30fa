# The client code of the wlroots toplevel list, made from the protocol's XML by wayland-scanner:
# no Debian package carries that file. Included by src/CMakeLists.txt once mdx_desktop exists.
enable_language(C)
find_program(MDX_WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)

set(protocol ${CMAKE_CURRENT_SOURCE_DIR}/desktop/wlr-foreign-toplevel-management-unstable-v1.xml)
set(generated ${CMAKE_CURRENT_BINARY_DIR}/desktop/generated)
set(header ${generated}/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h)
set(code ${generated}/wlr-foreign-toplevel-management-unstable-v1-protocol.c)
add_custom_command(
  OUTPUT ${header} ${code}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
  COMMAND ${MDX_WAYLAND_SCANNER} client-header ${protocol} ${header}
  COMMAND ${MDX_WAYLAND_SCANNER} private-code ${protocol} ${code}
  DEPENDS ${protocol} VERBATIM)
target_sources(mdx_desktop PRIVATE ${code} ${header})
target_include_directories(mdx_desktop PRIVATE ${generated})
target_link_libraries(mdx_desktop PRIVATE PkgConfig::WAYLAND_CLIENT)
