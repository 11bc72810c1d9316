# Install layout and the Debian package (cpack -G DEB).
#
# Zelto reads Zelto.Mdb from the folder of its real executable, so the program and the
# dictionary share a folder of their own, ZELTO_INSTALL_PROGRAMDIR; <bindir>/zelto is a
# relative symlink to the program, which follows it back to that folder.
include(GNUInstallDirs)

set(ZELTO_APP_ID "io.github.zelto.Zelto")
set(ZELTO_INSTALL_PROGRAMDIR "lib/zelto" CACHE STRING
    "Folder under the prefix that holds the program and its Zelto.Mdb")
set(ZELTO_HOMEPAGE "https://github.com/zelto/zelto" CACHE STRING "Zelto's home page")
set(ZELTO_SCREENSHOT_URL "https://raw.githubusercontent.com/zelto/zelto/main/docs/screenshot.png"
    CACHE STRING "Where software centres fetch the screenshot (docs/screenshot.png) from")
set(ZELTO_PACKAGE_MAINTAINER "Zelto developers <istek@zelto.org>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")
# Who the program itself names: the address for wishes on the about page (its mail link),
# by default the maintainer's, and the author on the about page and in the tray menu. The
# link's field is 121 px wide: an address wider in its font (Verdana 8, about 18 characters)
# shows cut (test_frmzelto measures it).
set(ZELTO_CONTACT_ADDRESS "" CACHE STRING
    "Mail address shown and opened by the about page; empty: the maintainer's")
# Taken from the maintainer at every configure, so the two never drift apart.
set(zelto_contact_address "${ZELTO_CONTACT_ADDRESS}")
if(NOT zelto_contact_address)
  string(REGEX MATCH "<([^>]+)>" maintainer_address "${ZELTO_PACKAGE_MAINTAINER}")
  set(zelto_contact_address "${CMAKE_MATCH_1}")
endif()
set(ZELTO_AUTHOR "Zelto geliştiricileri" CACHE STRING
    "Author named on the about page and in the tray menu")

# Folders made by the install are 0755, as a package's must be, also under a group-writable
# umask (002); mkdir still applies a stricter umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# zelto_install_symlink(TARGET LINK): installs LINK as a symlink to TARGET, both relative to
# the prefix; the link's text is relative too, so the tree works under any prefix or DESTDIR.
function(zelto_install_symlink target link)
  foreach(path "${target}" "${link}")
    if(IS_ABSOLUTE "${path}")
      message(FATAL_ERROR "zelto_install_symlink: ${path} must be relative to the prefix")
    endif()
  endforeach()
  cmake_path(GET link PARENT_PATH link_dir)
  cmake_path(GET link FILENAME link_name)
  file(RELATIVE_PATH text "/${link_dir}" "/${target}")
  set(staged "${CMAKE_CURRENT_BINARY_DIR}/symlinks/${link_dir}")
  file(MAKE_DIRECTORY "${staged}")
  file(CREATE_LINK "${text}" "${staged}/${link_name}" SYMBOLIC)
  install(FILES "${staged}/${link_name}" DESTINATION "${link_dir}")
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelto)
set(CPACK_PACKAGE_VENDOR "Zelto developers")
set(CPACK_PACKAGE_CONTACT "${ZELTO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZELTO_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dictionary that looks up words from other programs too")
set(CPACK_PACKAGE_DESCRIPTION [=[
Zelto is a small desktop dictionary for Turkish speakers. It lists the
headwords of its dictionary file beside the meaning of the selected one and
finds a word while its beginning is typed. Alt+Shift+F9 pressed in any other
program looks up the text of that program's focused input field. Zelto stays
in the tray while its window is closed.

The package comes with an English-Turkish dictionary made from FreeDict, and
with zelto-mkdict, which makes a dictionary file from a TSV or dictd file.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The glyphs are SVG: Qt draws them through its SVG icon engine, a plugin no library links to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The lookup key reads other programs' text over the accessibility bus; on Wayland Qt needs
# its Wayland platform plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# package_source: the sources only, without build trees, Git data or npm's downloads.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build[^/]*/" "/node_modules/")
include(CPack)
