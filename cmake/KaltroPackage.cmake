# The Debian package, made by "cpack -G DEB" in a tree configured for the
# prefix it will be installed under (scripts/make-package uses /usr): the
# command, the add-on image with its libraries, the man page and the
# system-wide file manager entries, which all name that prefix.
# A placeholder until whoever builds the package names themselves
# (scripts/make-package takes DEBFULLNAME and DEBEMAIL, as Debian's tools do).
set(KALTRO_PACKAGE_MAINTAINER "Kaltro maintainers <kaltro@example.org>"
	CACHE STRING "The Debian package's Maintainer field: Name <address>")

# What Debian wants of every package: the man page compressed with gzip -9n
# (no name or time in it, so that builds are the same), a copyright file
# and a changelog.
# The page names the image where the package puts it; another prefix's
# page names its own.
file(READ ${PROJECT_SOURCE_DIR}/host/kaltro.1 page)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/kaltro.1)
string(REPLACE "/usr/lib/kaltro/Kaltro" "${CMAKE_INSTALL_FULL_LIBDIR}/kaltro/${KALTRO_ADDON_NAME}" page "${page}")
file(WRITE ${PROJECT_BINARY_DIR}/package/kaltro.1 "${page}")
set(man_page ${PROJECT_BINARY_DIR}/kaltro.1.gz)
add_custom_command(OUTPUT ${man_page}
	COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/package/kaltro.1 > ${man_page}
	DEPENDS ${PROJECT_BINARY_DIR}/package/kaltro.1
	COMMENT "Compressing the man page")
add_custom_target(kaltro_man_page ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(changelog ${PROJECT_BINARY_DIR}/package/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
	COMMAND gzip -9n -c ${changelog} > ${changelog}.gz
	DEPENDS ${changelog}
	COMMENT "Compressing the changelog")
add_custom_target(kaltro_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz ${CMAKE_CURRENT_LIST_DIR}/package/copyright
	DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kaltro)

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
# The Python bindings that let GNOME Files, Nemo, Caja and Thunar hand over
# any number of files. Suggested, not recommended: each pulls in its file
# manager, and a user has one or two of the four. Debian's thunarx-python
# does not pull in the typelib it needs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-nautilus, nemo-python, python3-caja, thunarx-python, gir1.2-thunarx-3.0")
# Stripped, with no debug package.
set(CPACK_STRIP_FILES ON)

include(CPack)
