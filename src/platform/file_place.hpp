#pragma once
// Where a file the door writes really lands, decided once and held by
// descriptor: the folder (opened with O_PATH) and the name inside it. The rule
// for what was placed there by someone else:
// - a symbolic link is followed, and a device or FIFO written into, only when
//   the link (or device) lies in a folder that belongs to root or the door's
//   user, is not writable by group or others and is not a sticky shared folder,
//   every folder on the way there was reached the same safe way, and the link
//   itself belongs to root or the door's user; /dev/null is always written
//   into, a block device never;
// - every other last part is created or replaced as a plain file of its own
//   (O_NOFOLLOW, O_EXCL), never through what another user put there.
// On the way, a folder is passed safely when it belongs to root or the door's
// user and nobody else may write it, or when it is a sticky folder (like /tmp)
// and the entry taken in it belongs to root or the door's user: the sticky bit
// keeps others from renaming or removing that entry.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.hpp"

namespace hw {

// One folder on the way to a file: held open, with whether it was reached safely.
struct FolderStep {
  std::shared_ptr<const UniqueFd> fd;
  struct stat st {};
  bool safe = false;
};

struct FilePlace {
  std::vector<FolderStep> folders;  // from "/" to the folder that holds the file
  std::string name;                 // the file's name in that folder
  bool exists = false;
  struct stat st {};  // of the entry itself when it exists (a link is never left here)
  // Whether links and devices in the holding folder count as the sysop's.
  bool sysopsFolder = false;
  int Folder() const { return folders.back().fd->get(); }
};

// The place of a file that is about to be written. Throws RuntimeError (a link
// or a path that cannot be followed, a folder missing).
FilePlace PlaceForWriting(std::string_view dosName);

// The folder of a file that is read and the name in it: a pinned folder when
// the name lies in one, otherwise the folder the name resolves to. Links are
// followed as the system follows them. Returns an fd of its own (or -1 with
// errno set).
struct ReadPlace {
  UniqueFd folder;
  std::string name;
};
ReadPlace PlaceForReading(std::string_view dosName);

// Whether a device or FIFO found at a place may be written into.
bool MayWriteIntoSpecial(const FilePlace& place);

// Holds the folder of the file dosName names open for the rest of the run:
// every later name in that folder (written the same way) is read, written and
// replaced there, by descriptor, whatever the path names meanwhile (a folder
// renamed, an upper-case twin made beside it). Returns false when the folder
// cannot be opened (the read that follows reports why).
bool PinFolderOf(std::string_view dosName);
// Lets go of every pinned folder (for tests, and between calls in one process).
void UnpinFolders();

}  // namespace hw
