// Adding our action to Thunar's uca.xml and taking it out again, keeping
// every other action and the rest of the text as it is.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The file with our action put in: in place of an earlier one of ours, or
// before "</actions>". An empty or blank file becomes a new one. False
// with why if the text has no <actions> element.
//   ""                                    -> header, <actions>, action, </actions>
//   "<actions>\n<action>..</action>\n</actions>\n"
//                                         -> both actions, theirs first
bool WithThunarAction(std::string_view file, std::string_view action, std::string* result,
	std::string* whyNot);

// The file without our action (found by its unique id); unchanged if it
// has none.
std::string WithoutThunarAction(std::string_view file);

// What WithoutThunarAction leaves of a file that WithThunarAction made
// from nothing.
std::string EmptyThunarActions();

}	// namespace host
