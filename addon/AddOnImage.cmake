# kaltro_addon_image(<target> OUTPUT_NAME <file name> [OUTPUT_DIRECTORY <dir>]
#                    SOURCES <source>... [LIBS <library>...])
#
# Builds an add-on image: one ELF file that is both a loadable module and a
# program. It is linked with -shared, so dlopen accepts it; it exports only
# process_refs (AddOnExports.map); it carries the C runtime's
# position-independent start file, the entry point _start and an .interp
# section naming this system's dynamic loader, so that it also runs by
# itself and its main gets argc and argv. Static constructors run in both
# roles. The file has no lib prefix and no suffix; it also carries its
# resources in a section of its own (AddOnResources.cpp).

set(KALTRO_ADDON_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "Where the add-on image's own sources are")

# The loader is read from a program that already runs here rather than
# written into the source, so the image follows the system it is built on.
function(kaltro_find_interpreter result)
	find_program(KALTRO_READELF NAMES readelf ${CMAKE_READELF} REQUIRED)
	foreach(program ${CMAKE_COMMAND} /bin/sh)
		execute_process(COMMAND ${KALTRO_READELF} -lW ${program}
			OUTPUT_VARIABLE headers ERROR_QUIET RESULT_VARIABLE failed)
		if(NOT failed AND headers MATCHES "Requesting program interpreter: ([^]\n]+)]")
			set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
			return()
		endif()
	endforeach()
	message(FATAL_ERROR "No program here names a dynamic loader; set KALTRO_INTERPRETER")
endfunction()

if(NOT KALTRO_INTERPRETER)
	kaltro_find_interpreter(interpreter)
	set(KALTRO_INTERPRETER ${interpreter} CACHE FILEPATH "Dynamic loader named in the add-on image's .interp section")
endif()

if(NOT KALTRO_START_FILE)
	execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=Scrt1.o
		OUTPUT_VARIABLE start_file OUTPUT_STRIP_TRAILING_WHITESPACE)
	if(NOT IS_ABSOLUTE "${start_file}" OR NOT EXISTS "${start_file}")
		message(FATAL_ERROR "The compiler names no position-independent start file (Scrt1.o)")
	endif()
	set(KALTRO_START_FILE ${start_file} CACHE FILEPATH "The C runtime's position-independent start file")
endif()

configure_file(${KALTRO_ADDON_SOURCE_DIR}/AddOnInterpreter.cpp.in
	${CMAKE_BINARY_DIR}/addon-image/AddOnInterpreter.cpp @ONLY)

function(kaltro_addon_image target)
	cmake_parse_arguments(PARSE_ARGV 1 image "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;LIBS")
	if(NOT image_OUTPUT_NAME OR NOT image_SOURCES)
		message(FATAL_ERROR "kaltro_addon_image(${target}) needs OUTPUT_NAME and SOURCES")
	endif()

	add_library(${target} MODULE ${image_SOURCES}
		${KALTRO_ADDON_SOURCE_DIR}/AddOnResources.cpp
		${CMAKE_BINARY_DIR}/addon-image/AddOnInterpreter.cpp)
	target_link_libraries(${target} PRIVATE kaltro_kits ${image_LIBS})
	set(exports ${KALTRO_ADDON_SOURCE_DIR}/AddOnExports.map)
	target_link_options(${target} PRIVATE
		${KALTRO_START_FILE}
		LINKER:-e,_start
		LINKER:--version-script=${exports})
	kaltro_no_undefined(${target})
	set_target_properties(${target} PROPERTIES
		PREFIX ""
		SUFFIX ""
		OUTPUT_NAME ${image_OUTPUT_NAME}
		LINK_DEPENDS ${exports})
	if(image_OUTPUT_DIRECTORY)
		set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${image_OUTPUT_DIRECTORY})
	endif()
	kaltro_warnings(${target})
endfunction()
