# The Debian package: `make deb` builds build-deb/charart_<version>_<arch>.deb.
# It holds what `cmake --install` installs, nothing more.

# Debian's per-package documents: the copyright file (LICENSE in the
# machine-readable format) and the changelog, compressed as policy asks.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
# The licence body, from its first paragraph, each line indented by one
# space and each empty line a lone period.
string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(CHARART_LICENSE_TEXT " ${license}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)

set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" ${CHARART_CHANGELOG} ${changelog_gz}
  DEPENDS ${CHARART_CHANGELOG} VERBATIM)
add_custom_target(charart-changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME charart)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CHARART_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn short Chinese texts into character art")
set(CPACK_PACKAGE_DESCRIPTION "\
charart draws a short text, usually a few Chinese characters, with one of
eight typefaces and reads the drawing back pixel by pixel. The result is a
large picture of the text made of text characters, by default a black
square for ink and an ideographic space for blank, ready to paste into a
chat, a forum post or a document.

The package holds a small Qt window, charart, and a command line,
charart-cli. The command line also writes several lines of text as
vertical columns or horizontal banners fitted to the terminal's width,
takes any TrueType or OpenType file as the typeface, and writes the art
as plain text, as ANSI art that lines up in any terminal, as an HTML page
or as an SVG picture, with a PNG or BMP copy of the drawing. Output files
are replaced only when the whole run succeeds. The eight typefaces are
mapped to free Chinese fonts that Debian provides.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CHARART_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --copy reaches the clipboard through wl-clipboard on Wayland and xclip or
# xsel on X11; without them it falls back to the terminal's OSC 52.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, wl-clipboard, xclip | xsel")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The font packages are known only once the package is made, from the
# faces installed on the build machine (packaging/font-packages). The
# default font choice, F, is 宋体.
set(CPACK_CHARART_FONT_PACKAGES ${CMAKE_CURRENT_LIST_DIR}/font-packages)
set(CPACK_CHARART_DEFAULT_FACE 宋体)
set(CPACK_CHARART_FONT_CONFIG ${CHARART_RESOURCES_DIR}/charart-fonts.conf ${CHARART_RESOURCES_DIR}/charart-half-width.conf)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/font_dependencies.cmake)

include(CPack)
