// A window's view tree as text, one line per view, indented two spaces per
// level: class, name (or "-"), frame and resizing mode, e.g.
//   TViewKaltro - (0, 0, 301, 141) B_FOLLOW_ALL_SIDES
//     BButton AButtonSave (179, 111, 295, 135) B_FOLLOW_RIGHT|B_FOLLOW_BOTTOM
// Locks the window while it reads.
#pragma once

#include <string>

#include "SupportDefs.h"

class BView;
class BWindow;

namespace testing_support {

std::string ListViewTree(BWindow* window);
std::string ListViewTree(const BView* view, int depth = 0);
std::string ResizingModeName(uint32 mode);

}	// namespace testing_support
