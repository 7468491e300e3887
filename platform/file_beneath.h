// Opening files that outside input names (a movie's load requests). Only a
// regular file opens: a pipe would never end, a device may never end or
// may act on being opened. A name that must stay inside one folder may not
// lead out of it, neither by ".." nor through a symbolic link.
#pragma once

#include <string>

enum class BeneathOpen {
    kOpened,      // the file descriptor is set; the caller closes it
    kMissing,     // nothing of that name (or it cannot be reached)
    kOutside,     // the name leads out of the folder
    kNotRegular,  // a folder, a pipe, a device, a socket
};

// Opens `path` for reading when it names a regular file inside `folder`
// or below it. Both are taken as the process would open them (a relative
// one from the current folder); an empty folder holds nothing. The name is
// checked as written ("a/../.." leaves the folder even where "a" is a
// link) and as the file system resolves it (a link inside that leads
// outside leaves it too); the file is then opened component by component
// from the folder without following any link, so that a link put in place
// meanwhile makes the open fail instead of leading out.
BeneathOpen OpenRegularFileBeneath(const std::string& folder, const std::string& path, int* fd);

// Opens `path` (links followed) for reading when it names a regular file:
// the file descriptor, or -1. The file is looked at before it is opened,
// and what was opened is checked to be what was looked at, so a pipe or a
// device is never waited on.
int OpenRegularFile(const std::string& path);
