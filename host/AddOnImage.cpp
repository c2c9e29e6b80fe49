#include "AddOnImage.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace host {

std::vector<std::string> AddOnImageCandidates(const std::string& commandPath)
{
	std::vector<std::string> candidates;
	size_t slash = commandPath.rfind('/');
	if (!commandPath.empty() && commandPath[0] == '/' && slash != std::string::npos) {
		std::filesystem::path besideCommand = commandPath.substr(0, slash + 1) + KALTRO_ADDON_FROM_COMMAND;
		candidates.push_back(besideCommand.lexically_normal());
	}
	candidates.push_back(KALTRO_INSTALLED_ADDON);
	return candidates;
}

std::string FindAddOnImage(const std::vector<std::string>& candidates)
{
	for (const std::string& candidate : candidates) {
		struct stat info;
		if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
			return candidate;
	}
	return "";
}

std::string RunningCommandPath()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof path);
	if (length <= 0 || static_cast<size_t>(length) == sizeof path)
		return "";
	return std::string(path, static_cast<size_t>(length));
}

bool AddOnImage::Load(const std::string& path, std::string* error)
{
	void* image = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (image == nullptr) {
		const char* why = dlerror();
		*error = "cannot load the add-on image: " + std::string(why != nullptr ? why : path);
		return false;
	}
	void* entry = dlsym(image, B_ADD_ON_ENTRY_NAME);
	if (entry == nullptr) {
		*error = "the add-on image '" + path + "' has no " B_ADD_ON_ENTRY_NAME;
		dlclose(image);
		return false;
	}
	fProcessRefs = reinterpret_cast<process_refs_func>(entry);
	return true;
}

}	// namespace host
