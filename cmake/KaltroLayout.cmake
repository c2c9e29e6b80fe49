# The build tree is laid out as an install is: the command in bin/, the
# add-on image and the libraries together in the library folder
# (lib/kaltro/), each finding the others by a RUNPATH relative to itself.
# So the build tree runs, and so does an install to any prefix or a staged
# (DESTDIR) one, with the same files.
set(KALTRO_LIB_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/kaltro)
file(RELATIVE_PATH KALTRO_LIB_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/kaltro)
set(KALTRO_BIN_DIR ${PROJECT_BINARY_DIR}/bin)
cmake_path(SET KALTRO_LIB_DIR NORMALIZE "${KALTRO_BIN_DIR}/${KALTRO_LIB_FROM_BIN}")

# A program of bin/ that loads the libraries.
function(kaltro_program_folder target)
	set_target_properties(${target} PROPERTIES
		RUNTIME_OUTPUT_DIRECTORY ${KALTRO_BIN_DIR}
		INSTALL_RPATH "$ORIGIN/${KALTRO_LIB_FROM_BIN}"
		BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# A library or the image, beside the other libraries.
function(kaltro_library_folder target)
	set_target_properties(${target} PROPERTIES
		LIBRARY_OUTPUT_DIRECTORY ${KALTRO_LIB_DIR}
		INSTALL_RPATH "$ORIGIN"
		BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# A name left unresolved would only show when the library is loaded. Clang
# leaves sanitizer runtimes to the program, so it cannot check this then.
function(kaltro_no_undefined target)
	if(NOT (KALTRO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
		target_link_options(${target} PRIVATE LINKER:--no-undefined)
	endif()
endfunction()
