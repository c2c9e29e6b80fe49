/* Put in front of a program with LD_PRELOAD, it stands for a file system
 * that stores no modes, owners or extended attributes, as FAT through FUSE
 * does: fchmod and fchown fail with ENOSYS, the attribute calls with
 * EOPNOTSUPP. Everything else is the system's. */
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

int fchmod(int fd, mode_t mode)
{
	(void)fd;
	(void)mode;
	errno = ENOSYS;
	return -1;
}

int fchown(int fd, uid_t owner, gid_t group)
{
	(void)fd;
	(void)owner;
	(void)group;
	errno = ENOSYS;
	return -1;
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
	(void)fd;
	(void)name;
	(void)value;
	(void)size;
	(void)flags;
	errno = EOPNOTSUPP;
	return -1;
}

ssize_t llistxattr(const char* path, char* list, size_t size)
{
	(void)path;
	(void)list;
	(void)size;
	errno = EOPNOTSUPP;
	return -1;
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size)
{
	(void)path;
	(void)name;
	(void)value;
	(void)size;
	errno = EOPNOTSUPP;
	return -1;
}
