// Finding and loading the add-on image, as the Tracker loads an add-on.
#pragma once

#include <string>
#include <vector>

#include "AddOnEntry.h"

namespace host {

// Where the image is looked for, in order: where an install puts it
// relative to the running command (commandPath, absolute), so that a moved
// or staged install and the build tree find their own, then where it was
// installed. Never the current folder. An empty commandPath gives only the
// installed place.
std::vector<std::string> AddOnImageCandidates(const std::string& commandPath);

// The first candidate that is a file, or "" if there is none.
std::string FindAddOnImage(const std::vector<std::string>& candidates);

// The absolute path of the running command, or "" if it cannot be told.
std::string RunningCommandPath();

class AddOnImage {
public:
	// Loads the image with every name bound now, and finds process_refs.
	// False with a message if either fails. The image is never unloaded:
	// threads it started may outlive the call into it.
	bool Load(const std::string& path, std::string* error);

	process_refs_func ProcessRefs() const { return fProcessRefs; }

private:
	process_refs_func fProcessRefs = nullptr;
};

}	// namespace host
