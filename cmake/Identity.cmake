# The names Zelto and its packages give themselves, on every platform.
set(ZELTO_APP_ID "io.github.zelto.Zelto")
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
