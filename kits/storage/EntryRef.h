// An entry named by the absolute path of its folder and its leaf name.
// The entry need not exist.
#pragma once

#include <string>

struct entry_ref {
	entry_ref() = default;
	entry_ref(const char* directoryPath, const char* leafName);

	bool operator==(const entry_ref&) const = default;

	// The entry's absolute path: {"/home/u", "a b"} is "/home/u/a b",
	// {"/", "etc"} is "/etc", and the root {"/", ""} is "/".
	std::string Path() const;

	// Absolute path of the folder: "/" for the root, no trailing slash otherwise.
	std::string directory;
	// The leaf name; empty for the root itself.
	std::string name;
};
