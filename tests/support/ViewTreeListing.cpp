#include "ViewTreeListing.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "InterfaceDefs.h"
#include "View.h"
#include "Window.h"

namespace testing_support {

namespace {

std::string ClassName(const BView& view)
{
	const char* mangled = typeid(view).name();
	int status = 0;
	std::unique_ptr<char, decltype(&std::free)> demangled(
		abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
	return status == 0 && demangled ? demangled.get() : mangled;
}

std::string Number(float value)
{
	char text[32];
	std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
	return text;
}

std::string FrameText(const BRect& frame)
{
	return "(" + Number(frame.left) + ", " + Number(frame.top) + ", " + Number(frame.right) + ", "
		+ Number(frame.bottom) + ")";
}

std::string AxisName(uint32 bits, uint32 low, uint32 high, uint32 center, const char* lowName,
	const char* highName, const char* bothName, const char* centerName)
{
	if (bits == (low | high))
		return bothName;
	if (bits == low)
		return lowName;
	if (bits == high)
		return highName;
	if (bits == center)
		return centerName;
	return "";
}

}	// namespace

std::string ResizingModeName(uint32 mode)
{
	if (mode == B_FOLLOW_ALL_SIDES)
		return "B_FOLLOW_ALL_SIDES";
	uint32 horizontal = mode & 0x000f;
	uint32 vertical = mode & 0x00f0;
	std::string across = AxisName(horizontal, B_FOLLOW_LEFT, B_FOLLOW_RIGHT, B_FOLLOW_H_CENTER,
		"B_FOLLOW_LEFT", "B_FOLLOW_RIGHT", "B_FOLLOW_LEFT_RIGHT", "B_FOLLOW_H_CENTER");
	std::string down = AxisName(vertical, B_FOLLOW_TOP, B_FOLLOW_BOTTOM, B_FOLLOW_V_CENTER, "B_FOLLOW_TOP",
		"B_FOLLOW_BOTTOM", "B_FOLLOW_TOP_BOTTOM", "B_FOLLOW_V_CENTER");
	bool known = (mode & ~0x00ffu) == 0 && (horizontal == 0 || !across.empty())
		&& (vertical == 0 || !down.empty());
	if (!known) {
		char text[16];
		std::snprintf(text, sizeof text, "0x%x", mode);
		return text;
	}
	if (across.empty())
		return down;
	if (down.empty())
		return across;
	return across + "|" + down;
}

std::string ListViewTree(const BView* view, int depth)
{
	std::string line(static_cast<size_t>(depth) * 2, ' ');
	line += ClassName(*view) + " " + (view->Name() != nullptr ? view->Name() : "-") + " "
		+ FrameText(view->Frame()) + " " + ResizingModeName(view->ResizingMode()) + "\n";
	for (int32 i = 0; i < view->CountChildren(); i++)
		line += ListViewTree(view->ChildAt(i), depth + 1);
	return line;
}

std::string ListViewTree(BWindow* window)
{
	std::string listing;
	if (!window->Lock())
		return "the window has gone\n";
	for (int32 i = 0; i < window->CountChildren(); i++)
		listing += ListViewTree(window->ChildAt(i));
	window->Unlock();
	return listing;
}

}	// namespace testing_support
