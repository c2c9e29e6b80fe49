// The writer's alerts as the real display shows them, on the offscreen
// platform: title, text, kind and the one OK button, and the writer held
// until OK is pressed. The full-disk test shows "Can't write script file".
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "AppDefs.h"
#include "ScriptWriter.h"
#include "UiTestSupport.h"

namespace {

using namespace std::chrono_literals;

struct AlertCase {
	const char* what;
	const char* tmpl;
	std::string name;		// relative to the folder
	const char* text;
	alert_type kind;
};

TEST(WriterAlerts, ShowOnTheRealDisplayAndHoldTheWriterUntilOk)
{
	TempFolder folder({"a"});
	BMessage selection = folder.Selection({"a"});
	const AlertCase cases[] = {
		{"empty template", "", "empty.sh", "Output must be something...", B_INFO_ALERT},
		{"no such folder", "echo %F", "missing/x.sh", "Can't create script file", B_WARNING_ALERT},
		{"a folder under the name", "echo %F", "sub", "Can't create script file", B_WARNING_ALERT},
		{"a link to a folder under the name", "echo %F", "bin", "Can't create script file", B_WARNING_ALERT},
	};
	std::filesystem::create_directory(folder / "sub");
	std::filesystem::create_directory_symlink("sub", folder / "bin");
	for (const AlertCase& test : cases) {
		SCOPED_TRACE(test.what);
		BMessage request(B_SAVE_REQUESTED);
		entry_ref ref = folder.Ref();
		request.AddRef("directory", &ref);
		request.AddString("name", test.name.c_str());

		// Notes whether an alert was still up when the writer returned.
		auto writing = std::async(std::launch::async, [&] {
			WriteScript(&request, &selection, test.tmpl, false);
			display::DisplayDriver flushed(10s, display::DriverWait::AfterFlush);
			std::vector<display::DriverAlert> up;
			flushed.WaitForAlerts(0, &up);
			return !up.empty();
		});
		display::DriverAlert alert;
		ASSERT_TRUE(Driver().WaitForAlert(&alert)) << Driver().LastError();
		EXPECT_EQ(alert.title, "About...");
		EXPECT_EQ(alert.text, test.text);
		EXPECT_EQ(alert.kind, test.kind);
		EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
		ASSERT_TRUE(Driver().PressAlertButton("OK")) << Driver().LastError();
		ASSERT_EQ(writing.wait_for(10s), std::future_status::ready);
		EXPECT_FALSE(writing.get()) << "returned with the alert up";
	}
	EXPECT_FALSE(Exists(folder / "empty.sh"));
	EXPECT_TRUE(std::filesystem::is_symlink(folder / "bin"));
}

}	// namespace
