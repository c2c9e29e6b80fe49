// What a new file takes over from the file it replaces, and whether a file
// can be changed by anyone but this process's user. POSIX with Linux's
// extended attributes; POSIX ACLs are read in the kernel's own form.
#pragma once

#include <sys/stat.h>

#include <string>

#include "SupportDefs.h"

// Gives the new file at fd what the old file at oldPath (seen as old) may
// pass on to it:
//   owner    the old one only where it is this process's user; otherwise
//            the new file stays this process's
//   group    the old one only where this process is in it; otherwise this
//            process's own group. Where the file system will not change it
//            and this process is not in the group the file got, that group
//            loses write access
//   mode     the old permission bits, set-id bits dropped, and always read
//            access for the owner
//   extended attributes, ACLs among them, with the owner's read access added
//            to the ACL too; a file capability is dropped, as a write drops it
// No class of users gets more access than it had: where an ACL cannot be
// set, the group bits are what the old owning group had, not the mask.
// A file system that cannot store an owner, a mode or an attribute
// (ENOSYS, EPERM, ENOTSUP) is no failure; any other is.
status_t KeepAttributes(int fd, const std::string& oldPath, const struct stat& old);

// B_OK when the new file at fd, made by this process, reads for its owner.
status_t EnsureOwnerReads(int fd);

// B_OK when the regular file at path (not followed) is the one given by
// device and inode, belongs to this process's user and can be changed or
// replaced by no other user: neither the file (mode or ACL) nor its folder
// lets anyone write but this user, groups this process is in, or root (a
// folder's sticky bit keeps others from replacing it). B_NOT_ALLOWED
// otherwise, or the failure to look.
status_t CheckOnlyOwnerMayChange(const std::string& path, dev_t device, ino_t inode);
