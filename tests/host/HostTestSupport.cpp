#include "HostTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TemporaryFolder::TemporaryFolder()
{
	std::string pattern = std::filesystem::temp_directory_path().string() + "/kaltro-test-XXXXXX";
	if (mkdtemp(pattern.data()) == nullptr)
		throw std::runtime_error("mkdtemp failed");
	// The real path, so that expected refs match resolved folders.
	fPath = std::filesystem::canonical(pattern).string();
}

TemporaryFolder::~TemporaryFolder()
{
	std::error_code ignored;
	std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
		std::filesystem::perm_options::add, ignored);
	std::filesystem::remove_all(fPath, ignored);
}

std::string ReadWholeFile(const std::string& path)
{
	std::ifstream stream(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& text, mode_t mode)
{
	{
		std::ofstream stream(path, std::ios::binary | std::ios::trunc);
		stream << text;
		if (!stream)
			throw std::runtime_error("cannot write " + path);
	}
	chmod(path.c_str(), mode);
}

void CopyWholeFile(const std::string& from, const std::string& to)
{
	std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

void MakeFolders(const std::string& path)
{
	std::filesystem::create_directories(path);
}

std::string InstallCommandWithTestImage(const std::string& bin)
{
	std::string libraries = std::filesystem::path(bin + "/" LIBRARY_FOLDER_FROM_COMMAND).lexically_normal();
	MakeFolders(bin);
	MakeFolders(libraries);
	CopyWholeFile(KALTRO_COMMAND, bin + "/kaltro");
	chmod((bin + "/kaltro").c_str(), 0755);
	for (const char* library : {COMMAND_LIBRARY, KITS_LIBRARY, DISPLAY_LIBRARY, THUNAR_ACTIONS_LIBRARY})
		CopyWholeFile(library, libraries + "/" + std::filesystem::path(library).filename().string());
	CopyWholeFile(TEST_IMAGE, libraries + "/Kaltro");
	return libraries + "/Kaltro";
}

bool Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

std::string FindProgram(const std::string& name)
{
	const char* path = std::getenv("PATH");
	std::string list = path != nullptr ? path : "/usr/bin:/bin";
	for (size_t at = 0; at <= list.size();) {
		size_t colon = std::min(list.find(':', at), list.size());
		std::string candidate = list.substr(at, colon - at) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		at = colon + 1;
	}
	return "";
}

AddOnRecord ReadAddOnRecord(const std::string& path)
{
	AddOnRecord record;
	if (!Exists(path))
		return record;
	record.called = true;
	std::string text = ReadWholeFile(path);
	for (size_t at = 0; at < text.size();) {
		size_t end = text.find('\0', at);
		std::string field = text.substr(at, end - at);
		size_t equals = field.find('=');
		std::string key = field.substr(0, equals), value = field.substr(equals + 1);
		if (key == "ref")
			record.refs.push_back(value);
		record.fields[key] = value;
		at = end == std::string::npos ? text.size() : end + 1;
	}
	return record;
}
