# Installation: the quorlin binary, its desktop entry, icon, manual page and documents, and the
# Debian package that CPack builds from them. The version of project() is the one version number:
# the package, the desktop entry, the manual page and the changelog all take it from here.

include(GNUInstallDirs)

install(TARGETS quorlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT UNIX OR APPLE)
  return()
endif()

set(QUORLIN_MAINTAINER "Quorlin Developers <quorlin-dev@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(quorlin_packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(quorlin_packaging_out ${PROJECT_BINARY_DIR}/packaging)

# One icon for the window and the desktop: the one the main window draws its own icon from.
set(QUORLIN_ICON_SVG ${PROJECT_SOURCE_DIR}/src/main_window/quorlin.svg)

configure_file(${quorlin_packaging_src}/quorlin.desktop.in ${quorlin_packaging_out}/quorlin.desktop
               @ONLY)
configure_file(${quorlin_packaging_src}/quorlin.1.in ${quorlin_packaging_out}/quorlin.1 @ONLY)
configure_file(${quorlin_packaging_src}/changelog.in ${quorlin_packaging_out}/changelog @ONLY)

# The PNG sizes of the icon, drawn from the SVG at build time.
set(QUORLIN_ICON_SIZES 16 22 24 32 48 64 128 256)
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(quorlin_render_icon ${quorlin_packaging_src}/render_icon.cpp)
target_compile_options(quorlin_render_icon PRIVATE ${QUORLIN_WARNINGS})
target_link_libraries(quorlin_render_icon PRIVATE Qt6::Gui Qt6::Svg)

set(quorlin_icon_pngs)
foreach(size IN LISTS QUORLIN_ICON_SIZES)
  list(APPEND quorlin_icon_pngs ${quorlin_packaging_out}/icons/${size}x${size}/apps/quorlin.png)
endforeach()
add_custom_command(
  OUTPUT ${quorlin_icon_pngs}
  # A sanitizer build of the tool must not fail the build over what the libraries leave at exit.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:quorlin_render_icon> ${QUORLIN_ICON_SVG} ${quorlin_packaging_out}/icons
          ${QUORLIN_ICON_SIZES}
  DEPENDS quorlin_render_icon ${QUORLIN_ICON_SVG}
  COMMENT "Drawing the icon at ${QUORLIN_ICON_SIZES} pixels"
  VERBATIM)

# Debian wants the manual page and the changelog compressed, without a time stamp inside.
find_program(QUORLIN_GZIP gzip REQUIRED)
foreach(doc quorlin.1 changelog)
  add_custom_command(
    OUTPUT ${quorlin_packaging_out}/${doc}.gz
    COMMAND ${QUORLIN_GZIP} -n -9 -f -k ${quorlin_packaging_out}/${doc}
    DEPENDS ${quorlin_packaging_out}/${doc}
    VERBATIM)
endforeach()

add_custom_target(quorlin_install_files ALL
  DEPENDS ${quorlin_icon_pngs} ${quorlin_packaging_out}/quorlin.1.gz
          ${quorlin_packaging_out}/changelog.gz)

install(FILES ${quorlin_packaging_out}/quorlin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUORLIN_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME quorlin.svg)
install(DIRECTORY ${quorlin_packaging_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${quorlin_packaging_out}/quorlin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quorlin_packaging_out}/changelog.gz ${quorlin_packaging_src}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: quorlin_<version>_<arch>.deb. dpkg-shlibdeps finds the libraries the binary
# links; the platform plugins that Qt loads at run time are named by hand, since no link shows them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorlin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorlin Developers")
set(CPACK_PACKAGE_CONTACT ${QUORLIN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare two folder trees file by file")
# Debian shows the long description in 80 columns; CPack keeps its line breaks.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorlin is a desktop tool that compares a left and a right folder tree.
It matches every file by its path below its folder, compares the sizes and,
unless told to ignore content, the bytes, and sorts each path into five
tables: only left, only right, identical, different in content only, and
different in size and content. A run log with pause, resume and stop, a grid
view of each table, an export of the log and tables to a text file, and the
last five folders of each side complete it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORLIN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
