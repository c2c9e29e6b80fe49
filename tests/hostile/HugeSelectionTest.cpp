// A million entries in one save: every one gets its line, in order.
#include <gtest/gtest.h>

#include <fstream>

#include "AppDefs.h"
#include "RecordingDisplay.h"
#include "ScriptWriter.h"
#include "ShowSaveOutcome.h"
#include "UiTestSupport.h"

namespace {

TEST(HugeSelection, AMillionEntriesGiveAMillionLines)
{
	const int kEntries = 1000000;
	testing_support::RecordingDisplay display;
	TempFolder folder({"real one", "real two"});
	// Entries that have gone keep their own names, so most need no file.
	BMessage selection;
	for (int i = 0; i < kEntries; i++) {
		// Just the first two names exist in the folder; from index 2 on they are "gone 2", "gone
		// 3" and so forth.
		std::string name = i < 2 ? (i == 0 ? "real one" : "real two") : "gone " + std::to_string(i);
		entry_ref ref(folder.Path().c_str(), name.c_str());
		selection.AddRef("refs", &ref);
	}
	entry_ref ref = folder.Ref();
	BMessage request(B_SAVE_REQUESTED);
	request.AddRef("directory", &ref);
	request.AddString("name", "huge.sh");

	WriteScript(&request, &selection, "echo %N %F", false);

	EXPECT_TRUE(display.Alerts().empty());
	std::ifstream script(folder / "huge.sh", std::ios::binary);
	std::string line;
	std::getline(script, line);
	EXPECT_EQ(line, "#!/bin/sh");
	std::getline(script, line);
	EXPECT_EQ(line, "");
	int count = 0;
	bool inOrder = true;
	while (std::getline(script, line)) {
		count++;
		std::string name = count == 1 ? "real\\ one"
			: count == 2 ? "real\\ two" : "gone\\ " + std::to_string(count - 1);
		// Just the first mismatch is reported, since one lost line would shift all those after it.
		if (inOrder && line != "echo " + std::to_string(count) + " " + name) {
			inOrder = false;
			ADD_FAILURE() << "line " << count << ": " << line;
		}
	}
	// Checked apart from the order, because a script cut short would still be in order.
	EXPECT_EQ(count, kEntries);
	EXPECT_TRUE(inOrder);
}

}	// namespace
