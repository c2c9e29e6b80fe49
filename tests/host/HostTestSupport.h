// Small helpers shared by the host tests: a temporary folder, whole-file
// reads and writes, and the records the test image writes.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class TemporaryFolder {
public:
	TemporaryFolder();
	~TemporaryFolder();
	TemporaryFolder(const TemporaryFolder&) = delete;
	TemporaryFolder& operator=(const TemporaryFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text, mode_t mode = 0644);
void CopyWholeFile(const std::string& from, const std::string& to);
void MakeFolders(const std::string& path);
bool Exists(const std::string& path);
// The program's path found on $PATH, or "".
std::string FindProgram(const std::string& name);

// Copies the kaltro command into the folder bin, and its library, the kits
// (with the library that edits Thunar's actions) and the stand-in image to where that command finds them, as an install lays them
// out. Gives the image's path.
std::string InstallCommandWithTestImage(const std::string& bin);

// What the test image's process_refs was given.
struct AddOnRecord {
	bool called = false;
	std::map<std::string, std::string> fields;	// the last value of each key
	std::vector<std::string> refs;				// "folder|leaf", in order
};
AddOnRecord ReadAddOnRecord(const std::string& path);
