#include "KeptAttributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The kernel's form of an ACL: a version, then entries of a tag, the
// permission bits and an id, all little-endian.
constexpr uint32_t kAclVersion = 2;
constexpr size_t kAclHeader = 4;
constexpr size_t kAclEntry = 8;
enum : uint16_t {
	kUserObj = 0x01,
	kUser = 0x02,
	kGroupObj = 0x04,
	kGroup = 0x08,
	kMask = 0x10,
	kOther = 0x20,
};
constexpr uint16_t kRead = 4;
constexpr uint16_t kWrite = 2;

uint32_t ReadLittle(const char* bytes, size_t count)
{
	uint32_t value = 0;
	for (size_t i = count; i-- > 0;)
		value = value << 8 | static_cast<unsigned char>(bytes[i]);
	return value;
}

void WriteLittle(char* bytes, size_t count, uint32_t value)
{
	for (size_t i = 0; i < count; i++, value >>= 8)
		bytes[i] = static_cast<char>(value & 0xFF);
}

struct AclEntry {
	uint16_t tag;
	uint16_t perm;
	uint32_t id;
};

bool ParseAcl(std::string_view bytes, std::vector<AclEntry>* entries)
{
	if (bytes.size() < kAclHeader || (bytes.size() - kAclHeader) % kAclEntry != 0
		|| ReadLittle(bytes.data(), 4) != kAclVersion)
		return false;
	for (size_t at = kAclHeader; at < bytes.size(); at += kAclEntry) {
		entries->push_back(AclEntry{static_cast<uint16_t>(ReadLittle(bytes.data() + at, 2)),
			static_cast<uint16_t>(ReadLittle(bytes.data() + at + 2, 2)), ReadLittle(bytes.data() + at + 4, 4)});
	}
	return true;
}

// Where a file system keeps no owners, modes or attributes at all.
bool CannotStore(int error)
{
	return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

status_t Tolerated(int result)
{
	return result == 0 || CannotStore(errno) ? B_OK : status_from_errno(errno);
}

bool InMyGroups(gid_t group)
{
	if (group == getegid())
		return true;
	int count = getgroups(0, nullptr);
	if (count <= 0)
		return false;
	std::vector<gid_t> groups(static_cast<size_t>(count));
	count = getgroups(count, groups.data());
	for (int i = 0; i < count; i++) {
		if (groups[static_cast<size_t>(i)] == group)
			return true;
	}
	return false;
}

// An attribute's value; false when there is none, or none can be read.
bool ReadAttribute(const std::string& path, const char* name, std::string* value)
{
	for (int attempt = 0; attempt < 8; attempt++) {
		ssize_t size = lgetxattr(path.c_str(), name, nullptr, 0);
		if (size < 0)
			return false;
		value->resize(static_cast<size_t>(size));
		ssize_t got = lgetxattr(path.c_str(), name, value->data(), value->size());
		if (got >= 0) {
			value->resize(static_cast<size_t>(got));
			return true;
		}
		if (errno != ERANGE)
			return false;
	}
	return false;
}

// The names of a file's attributes, each ended by a NUL. A file system
// without them has none.
status_t ListAttributes(const std::string& path, std::string* names)
{
	for (int attempt = 0; attempt < 8; attempt++) {
		ssize_t size = llistxattr(path.c_str(), nullptr, 0);
		if (size < 0)
			return CannotStore(errno) ? B_OK : status_from_errno(errno);
		names->resize(static_cast<size_t>(size));
		ssize_t got = llistxattr(path.c_str(), names->data(), names->size());
		if (got >= 0) {
			names->resize(static_cast<size_t>(got));
			return B_OK;
		}
		if (errno != ERANGE)
			return CannotStore(errno) ? B_OK : status_from_errno(errno);
	}
	return B_BUSY;
}

// Copies every attribute but the ACL, which the caller sets, and a file
// capability, which belongs to the old content.
status_t CopyAttributes(int fd, const std::string& oldPath, const std::string& names)
{
	std::string value;
	for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
		const char* name = names.c_str() + at;
		if (std::strcmp(name, kAccessAcl) == 0 || std::strcmp(name, "security.capability") == 0)
			continue;
		if (!ReadAttribute(oldPath, name, &value))
			continue;	// gone meanwhile, or not ours to read
		if (status_t status = Tolerated(fsetxattr(fd, name, value.data(), value.size(), 0)); status != B_OK)
			return status;
	}
	return B_OK;
}

}	// namespace

status_t KeepAttributes(int fd, const std::string& oldPath, const struct stat& old)
{
	// Only the group may need setting: the new file is this process's, in
	// its group, or in the folder's where the folder hands its group on.
	struct stat made;
	if (fstat(fd, &made) != 0)
		return status_from_errno(errno);
	const gid_t group = InMyGroups(old.st_gid) ? old.st_gid : getegid();
	// A file system may refuse the change and leave the folder's group,
	// which this user need not be in: that group then must not write.
	bool foreignGroup = false;
	if (made.st_gid != group && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
		if (!CannotStore(errno))
			return status_from_errno(errno);
		foreignGroup = !InMyGroups(made.st_gid);
	}

	std::string acl;
	std::vector<AclEntry> entries;
	const bool hasAcl = ReadAttribute(oldPath, kAccessAcl, &acl) && ParseAcl(acl, &entries);
	// Set-id bits are dropped, as a write by another user drops them.
	mode_t mode = (old.st_mode & 0777) | S_IRUSR;
	if (hasAcl) {
		// With an ACL the group bits are the mask; without it, they would
		// give the owning group all that any named user or group had.
		uint16_t groupObj = 0;
		uint16_t mask = 7;
		for (const AclEntry& entry : entries) {
			if (entry.tag == kGroupObj)
				groupObj = entry.perm;
			else if (entry.tag == kMask)
				mask = entry.perm;
		}
		mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | static_cast<mode_t>((groupObj & mask & 7) << 3);
	}
	if (foreignGroup)
		mode &= ~static_cast<mode_t>(S_IWGRP);
	if (status_t status = Tolerated(fchmod(fd, mode)); status != B_OK)
		return status;

	std::string names;
	if (status_t status = ListAttributes(oldPath, &names); status != B_OK)
		return status;
	if (status_t status = CopyAttributes(fd, oldPath, names); status != B_OK)
		return status;
	if (!hasAcl)
		return B_OK;
	for (size_t at = kAclHeader; at < acl.size(); at += kAclEntry) {
		const uint32_t tag = ReadLittle(acl.data() + at, 2);
		const uint32_t perm = ReadLittle(acl.data() + at + 2, 2);
		if (tag == kUserObj)
			WriteLittle(acl.data() + at + 2, 2, perm | kRead);
		else if (tag == kGroupObj && foreignGroup)
			WriteLittle(acl.data() + at + 2, 2, perm & ~kWrite);
	}
	// Where the ACL cannot be set, the narrower mode above stands.
	return Tolerated(fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0));
}

status_t EnsureOwnerReads(int fd)
{
	struct stat made;
	if (fstat(fd, &made) != 0)
		return status_from_errno(errno);
	if (made.st_mode & S_IRUSR)
		return B_OK;
	return Tolerated(fchmod(fd, (made.st_mode & 0777) | S_IRUSR));
}

status_t CheckOnlyOwnerMayChange(const std::string& path, dev_t device, ino_t inode)
{
	struct stat file;
	if (lstat(path.c_str(), &file) != 0)
		return status_from_errno(errno);
	if (!S_ISREG(file.st_mode) || file.st_dev != device || file.st_ino != inode || file.st_uid != geteuid())
		return B_NOT_ALLOWED;
	if ((file.st_mode & S_IWOTH) || ((file.st_mode & S_IWGRP) && !InMyGroups(file.st_gid)))
		return B_NOT_ALLOWED;
	// With an ACL the group bits are its mask, which may let named users
	// and groups write.
	std::string acl;
	std::vector<AclEntry> entries;
	if ((file.st_mode & S_IWGRP) && ReadAttribute(path, kAccessAcl, &acl)) {
		if (!ParseAcl(acl, &entries))
			return B_NOT_ALLOWED;
		for (const AclEntry& entry : entries) {
			if (!(entry.perm & kWrite))
				continue;
			if ((entry.tag == kUser && entry.id != geteuid())
				|| (entry.tag == kGroup && !InMyGroups(static_cast<gid_t>(entry.id))))
				return B_NOT_ALLOWED;
		}
	}

	// Whoever may write the folder may put another file under the name.
	size_t slash = path.rfind('/');
	std::string folderPath = slash == 0 ? "/" : path.substr(0, slash);
	struct stat folder;
	if (stat(folderPath.c_str(), &folder) != 0)
		return status_from_errno(errno);
	if (folder.st_uid != geteuid() && folder.st_uid != 0)
		return B_NOT_ALLOWED;
	const bool sticky = folder.st_mode & S_ISVTX;
	if (!sticky && ((folder.st_mode & S_IWOTH) || ((folder.st_mode & S_IWGRP) && !InMyGroups(folder.st_gid))))
		return B_NOT_ALLOWED;
	return B_OK;
}
