#include "PlatformPlugins.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace display {

namespace {

// Qt 6 keeps a plugin's metadata in an ELF note of this name; its
// descriptor is a short header followed by a CBOR map, in which the
// plugin's names are the text strings of the array under "Keys".
constexpr char kNoteName[] = "qt-project!";
constexpr unsigned char kKeysLabel[] = {0x64, 'K', 'e', 'y', 's'};
// Far more than any plugin's metadata; a larger note is not Qt's.
constexpr size_t kLargestNote = 1 << 20;

bool ReadAt(int fd, void* buffer, size_t size, off_t offset)
{
	auto* bytes = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t got = pread(fd, bytes, size, offset);
		if (got <= 0)
			return false;
		bytes += got;
		size -= static_cast<size_t>(got);
		offset += got;
	}
	return true;
}

size_t Aligned(size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; }

// The descriptor of the Qt note in one note segment, if it has one. Name
// and descriptor each begin at the segment's alignment.
bool FindQtNote(const std::string& segment, size_t alignment, std::string* descriptor)
{
	size_t at = 0;
	while (segment.size() - at >= sizeof(ElfW(Nhdr))) {
		ElfW(Nhdr) header;
		std::memcpy(&header, segment.data() + at, sizeof header);
		size_t name = at + sizeof header;
		if (header.n_namesz > segment.size() - name)
			return false;
		size_t content = Aligned(name + header.n_namesz, alignment);
		if (content > segment.size() || header.n_descsz > segment.size() - content)
			return false;
		if (std::string_view(segment.data() + name, header.n_namesz) == std::string_view(kNoteName, sizeof kNoteName)) {
			*descriptor = segment.substr(content, header.n_descsz);
			return true;
		}
		at = std::min(Aligned(content + header.n_descsz, alignment), segment.size());
	}
	return false;
}

// A CBOR length: the initial byte's low bits, or the big-endian number of
// one or two bytes after it. False for any other (longer or open) length,
// which the metadata never uses.
bool ReadLength(const std::string& data, size_t* at, uint8_t initial, size_t* length)
{
	uint8_t extra = initial & 0x1f;
	if (extra < 24) {
		*length = extra;
		return true;
	}
	size_t bytes = extra == 24 ? 1 : extra == 25 ? 2 : 0;
	if (bytes == 0 || data.size() - *at < bytes)
		return false;
	*length = 0;
	for (size_t i = 0; i < bytes; i++)
		*length = *length << 8 | static_cast<uint8_t>(data[(*at)++]);
	return true;
}

std::string Lower(std::string text)
{
	for (char& c : text)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

}	// namespace

std::vector<std::string> KeysFromMetadata(const std::string& descriptor)
{
	std::string_view label(reinterpret_cast<const char*>(kKeysLabel), sizeof kKeysLabel);
	size_t found = descriptor.find(label);
	if (found == std::string::npos)
		return {};
	size_t at = found + label.size();
	if (at >= descriptor.size())
		return {};
	uint8_t initial = static_cast<uint8_t>(descriptor[at++]);
	if (initial >> 5 != 4)	// an array
		return {};
	bool indefinite = (initial & 0x1f) == 31;
	size_t count = std::numeric_limits<size_t>::max();
	if (!indefinite && !ReadLength(descriptor, &at, initial, &count))
		return {};
	std::vector<std::string> keys;
	while (keys.size() < count) {
		if (at >= descriptor.size())
			return {};
		uint8_t item = static_cast<uint8_t>(descriptor[at++]);
		if (indefinite && item == 0xff)
			break;
		size_t length = 0;
		if (item >> 5 != 3 || !ReadLength(descriptor, &at, item, &length) || length > descriptor.size() - at)
			return {};
		keys.push_back(Lower(descriptor.substr(at, length)));
		at += length;
	}
	return keys;
}

std::vector<std::string> PluginKeys(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return {};
	std::vector<std::string> keys;
	ElfW(Ehdr) header;
	bool elf = ReadAt(fd, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0
		&& header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)
		&& header.e_phentsize == sizeof(ElfW(Phdr));
	for (unsigned i = 0; elf && keys.empty() && i < header.e_phnum; i++) {
		ElfW(Phdr) program;
		if (!ReadAt(fd, &program, sizeof program, static_cast<off_t>(header.e_phoff + i * sizeof program)))
			break;
		if (program.p_type != PT_NOTE || program.p_filesz > kLargestNote)
			continue;
		std::string segment(program.p_filesz, '\0');
		std::string descriptor;
		if (ReadAt(fd, segment.data(), segment.size(), static_cast<off_t>(program.p_offset))
			&& FindQtNote(segment, program.p_align == 8 ? 8 : 4, &descriptor))
			keys = KeysFromMetadata(descriptor);
	}
	close(fd);
	return keys;
}

std::vector<std::string> PlatformPluginFolders(const std::string& qtPluginFolder)
{
	std::vector<std::string> folders;
	const char* platformFolder = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH");
	if (platformFolder != nullptr && platformFolder[0] != '\0')
		folders.push_back(platformFolder);
	const char* pluginPath = std::getenv("QT_PLUGIN_PATH");
	std::string list = pluginPath != nullptr ? pluginPath : "";
	for (size_t at = 0; at < list.size();) {
		size_t colon = std::min(list.find(':', at), list.size());
		if (colon > at)
			folders.push_back(list.substr(at, colon - at) + "/platforms");
		at = colon + 1;
	}
	folders.push_back(qtPluginFolder + "/platforms");
	char program[4096];
	ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
	if (length > 0) {
		std::string path(program, static_cast<size_t>(length));
		folders.push_back(path.substr(0, path.rfind('/')) + "/platforms");
	}
	return folders;
}

std::set<std::string> PlatformNames(const std::vector<std::string>& folders)
{
	std::set<std::string> names;
	for (const std::string& folder : folders) {
		DIR* listing = opendir(folder.c_str());
		if (listing == nullptr)
			continue;
		while (const dirent* entry = readdir(listing)) {
			// Qt tries only files named as libraries: name.so or name.so.1...
			std::string_view file = entry->d_name;
			size_t suffix = file.find(".so");
			if (suffix == std::string_view::npos || (suffix + 3 != file.size() && file[suffix + 3] != '.'))
				continue;
			for (std::string& key : PluginKeys(folder + "/" + entry->d_name))
				names.insert(std::move(key));
		}
		closedir(listing);
	}
	return names;
}

}	// namespace display
