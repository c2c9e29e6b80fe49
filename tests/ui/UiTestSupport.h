// Shared by the script window's tests: the driver on the offscreen
// platform, a temporary folder with a few files, and waiting for files.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "DisplayDriver.h"
#include "EntryRef.h"
#include "Message.h"

// The process's display session, made before any test runs; ended after
// the last, or earlier by whoever must outlive the display.
display::Session& DisplaySession();

// The one driver of the process, on Qt's offscreen platform.
display::DisplayDriver& Driver();

// A fresh folder holding the named empty files; removed with everything
// in it when the object goes.
class TempFolder {
public:
	explicit TempFolder(const std::vector<std::string>& files = {});
	~TempFolder();
	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& leaf) const { return fPath + "/" + leaf; }
	// The folder's own ref: its parent's path and its name.
	entry_ref Ref() const;
	// A selection message with "refs" for the files, in order.
	BMessage Selection(const std::vector<std::string>& files) const;

private:
	std::string fPath;
};

// The file's content, or nothing if it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The names in the folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder);
// Waits until the file holds exactly the expected bytes.
bool WaitForContent(const std::string& path, const std::string& expected,
	std::chrono::milliseconds timeout = std::chrono::seconds(10));
