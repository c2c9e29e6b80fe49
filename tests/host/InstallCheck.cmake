# Installs the build into a staging folder (DESTDIR) and checks that the
# command, the add-on image with its libraries, the man page and the
# system-wide file manager entries land where file managers and man look,
# calling the installed command, and that the staged files find one another
# there.
#   cmake -DBUILD_DIR=... -DSTAGE=... -DBINDIR=... -DLIBDIR=... -DDATADIR=...
#         -DMANDIR=... -DREADELF=... [-DSANITIZE=...] -P InstallCheck.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR}
	RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
if(failed)
	message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(libraries ${LIBDIR}/kaltro/libkaltro_command.so ${LIBDIR}/kaltro/libkaltro_kits.so
	${LIBDIR}/kaltro/libkaltro_qt_display.so ${LIBDIR}/kaltro/libkaltro_thunar_actions.so)
set(expected
	${BINDIR}/kaltro
	${LIBDIR}/kaltro/Kaltro
	${libraries}
	${MANDIR}/man1/kaltro.1.gz
	${DATADIR}/nemo/actions/kaltro.nemo_action
	${DATADIR}/nautilus-python/extensions/kaltro.py
	${DATADIR}/kio/servicemenus/kaltro.desktop
	${DATADIR}/file-manager/actions/kaltro.desktop)
foreach(path ${expected})
	if(NOT EXISTS ${STAGE}${path})
		message(FATAL_ERROR "not installed: ${path}")
	endif()
endforeach()
# The image also runs as a program.
foreach(program ${BINDIR}/kaltro ${LIBDIR}/kaltro/Kaltro)
	execute_process(COMMAND test -x ${STAGE}${program} RESULT_VARIABLE failed)
	if(failed)
		message(FATAL_ERROR "not executable: ${program}")
	endif()
endforeach()
foreach(entry nemo/actions/kaltro.nemo_action kio/servicemenus/kaltro.desktop
		file-manager/actions/kaltro.desktop)
	file(STRINGS ${STAGE}${DATADIR}/${entry} exec REGEX "^Exec=")
	if(NOT exec STREQUAL "Exec=${BINDIR}/kaltro -- %F" AND NOT exec STREQUAL "Exec=\"${BINDIR}/kaltro\" -- %F")
		message(FATAL_ERROR "${entry} does not call the installed command: ${exec}")
	endif()
endforeach()
execute_process(COMMAND ${STAGE}${BINDIR}/kaltro --version OUTPUT_VARIABLE version ERROR_VARIABLE errors)
if(NOT version STREQUAL "kaltro 1.0\n")
	message(FATAL_ERROR "the installed command says: ${version}${errors}")
endif()
# Each staged file loads the kits staged beside it, not those of the build
# tree or of another install; the command needs no Qt until a window opens.
foreach(file ${LIBDIR}/kaltro/libkaltro_command.so ${LIBDIR}/kaltro/Kaltro ${LIBDIR}/kaltro/libkaltro_qt_display.so)
	execute_process(COMMAND ldd ${STAGE}${file} OUTPUT_VARIABLE needs RESULT_VARIABLE failed)
	string(FIND "${needs}" "libkaltro_kits.so => ${STAGE}/" staged)
	if(failed OR staged EQUAL -1)
		message(FATAL_ERROR "${file} does not load the staged kits:\n${needs}")
	endif()
	if(file MATCHES "libkaltro_command" AND needs MATCHES "libQt")
		message(FATAL_ERROR "the command links Qt:\n${needs}")
	endif()
endforeach()
# The program itself needs neither the C++ library (unless a sanitizer's
# runtime brings it) nor the kits, and finds the command library staged
# beside them.
set(needless "libkaltro")
if(NOT SANITIZE)
	set(needless "libstdc\\+\\+|libkaltro")
endif()
execute_process(COMMAND ${READELF} -d ${STAGE}${BINDIR}/kaltro OUTPUT_VARIABLE needs RESULT_VARIABLE failed)
if(failed OR NOT needs MATCHES "NEEDED[^\n]*libc\\.so" OR needs MATCHES "NEEDED[^\n]*(${needless})")
	message(FATAL_ERROR "the kaltro program links more than it needs:\n${needs}")
endif()
execute_process(COMMAND ${STAGE}${BINDIR}/kaltro --template "echo %F" --output -
	RESULT_VARIABLE status OUTPUT_VARIABLE script ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT script STREQUAL "#!/bin/sh\n\n")
	message(FATAL_ERROR "the installed command does not reach its library: ${status} ${script}${errors}")
endif()
file(REMOVE_RECURSE ${STAGE})
