// Drive types and cluster sizes of the file systems that hold files, read from the mount table
// and statvfs.
#pragma once
#include <cstdint>
#include <string>

namespace crv {

// The drive types of the Windows drive-type query, numbered as it numbers them.
enum DriveType {
  kDriveUnknown = 0,
  kDriveNoRoot = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamdisk = 6
};

// The drive type of the mount that holds path (an existing file or folder): a block-device file
// system is fixed, nfs/cifs/smb3/sshfs/fuse.* are remote, tmpfs/ramfs a RAM disk, iso9660/udf a
// CD-ROM, anything else unknown. kDriveNoRoot when the path or the mount table cannot be read.
int GetDriveTypeOfPath(const std::string& path);

// The drive type of the resolved absolute path under the mount table text mountinfo (the format
// of /proc/self/mountinfo): the deepest mount point that contains the path decides, and of two
// mounts on the same point the later one.
int DriveTypeFromMountInfo(const std::string& mountinfo, const std::string& path);

// The cluster size of the file system that holds path (statvfs f_bsize). Returns 1, or 0 with
// errno set.
int GetClusterSize(const std::string& path, uint64_t* bytes);

// Test switch: every path reports drive type type (kDriveUnknown turns the switch off).
void SetDriveTypeOverride(int type);

}  // namespace crv
