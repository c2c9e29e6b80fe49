# Strict warnings for our own targets; third-party headers come in as system
# headers and stay quiet.
function(kaltro_warnings target)
	target_compile_options(${target} PRIVATE
		-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
		-Woverloaded-virtual -Wcast-align -Wformat=2 -Wimplicit-fallthrough
		-Wmissing-declarations
		# Four-character command codes are part of the message protocol.
		-Wno-multichar)
	if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
		# GCC 12 at -O3 warns falsely about std::string concatenation
		# inside libstdc++ (its bug 105651).
		target_compile_options(${target} PRIVATE -Wno-restrict)
	endif()
	if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
		target_compile_options(${target} PRIVATE -Wno-four-char-constants)
	endif()
	if(KALTRO_WERROR)
		target_compile_options(${target} PRIVATE -Werror)
	endif()
endfunction()
