// Adding our action to Thunar's uca.xml and taking it out again. The file
// is read as XML (libxml2), so that text in comments or CDATA is never
// taken for an element; everything but our action stays byte for byte.
// This is a library of its own, libkaltro_thunar_actions.so, loaded only
// when uca.xml is edited: nothing else of the command needs libxml2.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The file with our action put in: in place of an earlier one of ours
// (found by its unique id; further copies go), or before "</actions>". An
// empty or blank file becomes a new one. False with why, and no result,
// for a file that is not well-formed XML, not UTF-8, or has no <actions>
// element:
//   ""                                    -> header, <actions>, action, </actions>
//   "<actions>\n<action>..</action>\n</actions>\n"
//                                         -> both actions, theirs first
//   "<actions>\n<!-- </actions> -->\n</actions>\n"
//                                         -> ours before the last line
//   "<actions>\n<action>\n"               -> false, "not well-formed XML at
//                                            line 3: ..."
bool WithThunarAction(std::string_view file, std::string_view action, std::string* result,
	std::string* whyNot);

// The file without our actions; unchanged if it has none, or is blank.
// False with why, as above, for a file that cannot be read.
bool WithoutThunarAction(std::string_view file, std::string* result, std::string* whyNot);

// What WithoutThunarAction leaves of a file that WithThunarAction made
// from nothing.
std::string EmptyThunarActions();

// The three, as the loaded library gives them.
struct ThunarActionsEditor {
	bool (*with)(std::string_view file, std::string_view action, std::string* result,
		std::string* whyNot);
	bool (*without)(std::string_view file, std::string* result, std::string* whyNot);
	std::string (*empty)();
};

// The library's one entry.
#define KALTRO_THUNAR_ACTIONS_LIBRARY "libkaltro_thunar_actions.so"
#define KALTRO_THUNAR_ACTIONS_ENTRY "kaltro_thunar_actions"

}	// namespace host

extern "C" const host::ThunarActionsEditor* kaltro_thunar_actions();
