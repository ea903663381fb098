#!/usr/bin/python3
"""A pass-through file system that ignores letter case in names, as FAT, exFAT
and NTFS drives do on Linux: "kick.vamor" opens, replaces or deletes the entry
"Kick.vamor", a new file keeps the case it was created with, and a listing
gives the names as stored.

A rename onto the entry it already is (only the case differs) succeeds and
changes nothing, as the kernel's vfat does: the two names are one dentry there.

With --rename-budget FILE, a rename is allowed only while FILE holds a count
above 0, which each rename lowers by one; from then on renames fail with EIO,
as on a share that dropped or a drive remounted read-only. Without FILE renames
always work. The test writes FILE, outside the mount, to say when they fail.

Usage: caseless_fs.py [--rename-budget FILE] BACKING_FOLDER MOUNT_POINT
Runs in the foreground until unmounted or sent SIGTERM.
"""

import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class CaselessPassThrough(Operations):
    def __init__(self, root, rename_budget=None):
        self.root = os.path.realpath(root)
        self.rename_budget = rename_budget

    # The backing path for a path of the mount: each component that does not
    # exist as written is matched ignoring case; the last one may be new.
    def _real(self, path):
        real = self.root
        for part in [p for p in path.split("/") if p]:
            candidate = os.path.join(real, part)
            if not os.path.lexists(candidate) and os.path.isdir(real):
                folded = part.casefold()
                for name in sorted(os.listdir(real)):
                    if name.casefold() == folded:
                        candidate = os.path.join(real, name)
                        break
            real = candidate
        return real

    def access(self, path, mode):
        if not os.access(self._real(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._real(path), uid, gid)

    def create(self, path, mode, fi=None):
        return os.open(self._real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)
        return 0

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._real(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        return {key: getattr(st, key) for key in (
            "st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size", "st_uid")}

    def mkdir(self, path, mode):
        os.mkdir(self._real(path), mode)

    def open(self, path, flags):
        return os.open(self._real(path), flags & ~(os.O_CREAT | os.O_EXCL))

    def read(self, path, size, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def readlink(self, path):
        return os.readlink(self._real(path))

    def release(self, path, fh):
        os.close(fh)
        return 0

    def _spend_a_rename(self):
        if self.rename_budget is None or not os.path.exists(self.rename_budget):
            return
        with open(self.rename_budget) as f:
            left = int(f.read().strip() or "0")
        if left <= 0:
            raise FuseOSError(errno.EIO)
        with open(self.rename_budget, "w") as f:
            f.write(str(left - 1))

    def rename(self, old, new):
        self._spend_a_rename()
        source = self._real(old)
        target = self._real(new)
        if os.path.lexists(target) and os.path.samefile(source, target):
            return 0
        os.rename(source, os.path.join(os.path.dirname(target), os.path.basename(new)))
        if os.path.lexists(target) and os.path.basename(target) != os.path.basename(new):
            os.unlink(target)  # the replaced entry, stored under another case
        return 0

    def rmdir(self, path):
        os.rmdir(self._real(path))

    def statfs(self, path):
        st = os.statvfs(self._real(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
            "f_frsize", "f_namemax")}

    def symlink(self, target, source):
        os.symlink(source, self._real(target))

    def truncate(self, path, length, fh=None):
        with open(self._real(path), "r+b") as f:
            f.truncate(length)

    def unlink(self, path):
        os.unlink(self._real(path))

    def utimens(self, path, times=None):
        os.utime(self._real(path), times)

    def write(self, path, data, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return os.write(fh, data)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    budget = None
    if arguments[:1] == ["--rename-budget"] and len(arguments) > 1:
        budget = arguments[1]
        arguments = arguments[2:]
    if len(arguments) != 2:
        sys.exit("usage: caseless_fs.py [--rename-budget FILE] BACKING_FOLDER MOUNT_POINT")
    # No caching in the kernel: every lookup asks this process, so a name's
    # case is resolved here each time.
    FUSE(CaselessPassThrough(arguments[0], budget), arguments[1], foreground=True, nothreads=True,
         attr_timeout=0, entry_timeout=0, negative_timeout=0)
