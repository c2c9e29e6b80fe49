#include "Path.h"

#include <string_view>
#include <vector>

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

void DropTrailingSlashes(std::string& path)
{
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
}

std::string Normalized(std::string_view path)
{
	std::vector<std::string_view> components;
	size_t start = 0;
	while (start < path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string_view::npos)
			end = path.size();
		std::string_view component = path.substr(start, end - start);
		if (component == "..") {
			if (!components.empty())
				components.pop_back();
		} else if (!component.empty() && component != ".") {
			components.push_back(component);
		}
		start = end + 1;
	}
	if (components.empty())
		return "/";
	std::string result;
	for (std::string_view component : components) {
		result += '/';
		result += component;
	}
	return result;
}

}	// namespace

BPath::BPath() : fStatus(B_NO_INIT) {}

BPath::BPath(const char* path, const char* leaf, bool normalize) : fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

status_t BPath::InitCheck() const { return fStatus; }

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (!IsAbsolute(path)) {
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	fPath = path;
	DropTrailingSlashes(fPath);
	fStatus = B_OK;
	status_t status = Append(leaf, normalize);
	if (status != B_OK) {
		Unset();
		fStatus = status;
	}
	return status;
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* leaf, bool normalize)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (IsAbsolute(leaf))
		return B_BAD_VALUE;
	if (leaf != nullptr && leaf[0] != '\0') {
		if (fPath.back() != '/')
			fPath += '/';
		fPath += leaf;
		DropTrailingSlashes(fPath);
	}
	if (normalize)
		fPath = Normalized(fPath);
	return B_OK;
}

const char* BPath::Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	return fPath.c_str() + fPath.rfind('/') + 1;
}
