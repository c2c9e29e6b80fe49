# The Debian package, made by "cpack -G DEB" in a tree configured for the
# prefix it will be installed under (scripts/make-package uses /usr): the
# command, the add-on image with its libraries, the man page and the
# system-wide file manager entries, which all name that prefix.
set(KALTRO_PACKAGE_MAINTAINER "Kaltro maintainers <kaltro@example.org>"
	CACHE STRING "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaltro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# One line each, as Debian shows them; no double quotes, which CPack
# cannot carry.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
	"Kaltro writes a /bin/sh script from the files selected in a file manager."
	"The user types a one-line command template such as"
	"'cp %F /backup/%N.bak' and saves: the script holds one line per file,"
	"its name escaped for the shell, and can run at once."
	"Kaltro hooks into GNOME Files, Nemo, Caja, Thunar, Dolphin and"
	"PCManFM-Qt, and runs on X11 and on Wayland.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KALTRO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries of every program and library in the
# package, the display library among them although the kits load it only
# when a window opens (its Qt is libqt6gui6, which also holds the X11
# platform plugin). Qt loads its Wayland platform by name at run time,
# which no scan can see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")

include(CPack)
