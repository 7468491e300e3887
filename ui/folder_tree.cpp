/*
 * Fills and maintains a tree of drives, folders and design files in a FolderTreeView, reading a
 * folder only when its item is expanded. In rooted mode one start folder tops the tree, otherwise
 * the mounts do. SetMounts, SetStartFolder and SelectPath prepare what FillTree then builds; later
 * changes go through OnItemExpanding, OnSelChanged and RefreshDrive. Items carry records, from
 * which GetItemPath rebuilds a path, and a dummy child stands for contents not read yet. When the
 * set of open folders changes, SyncWatches brings the watcher in line with it.
 */
#include "ui/folder_tree.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// std::tolower is undefined for negative values other than EOF, which a plain char can hold, so
// the byte goes through unsigned char.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "/a/b/" → "/a/b"; "/" stays.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The mount point's octal escapes ("\040" for a blank) decoded.
std::string DecodeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal digits
        // after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The character after the prefix has to be a slash, so "/media2" is not under "/media".
bool IsUnder(std::string_view path, std::string_view folder) {
    return path == folder || (StartsWith(path, folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

DriveKind KindOfMount(const std::string& path, const std::string& type) {
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs"};
    static const char* const kRam[] = {"tmpfs", "ramfs"};
    static const char* const kCd[] = {"iso9660", "udf"};
    for (const char* t : kNetwork)
        if (type == t) return DriveKind::Network;
    for (const char* t : kRam)
        if (type == t) return DriveKind::Ram;
    for (const char* t : kCd)
        if (type == t) return DriveKind::CdRom;
    // The type was checked first, so a network share mounted under /mnt stays a network drive.
    if (IsUnder(path, "/media") || IsUnder(path, "/run/media") || IsUnder(path, "/mnt")) return DriveKind::Removable;
    return DriveKind::Fixed;
}

bool IsSystemMount(const std::string& path) {
    // Has to come before the /run test, which would otherwise hide the media mounted there.
    if (IsUnder(path, "/run/media")) return false;
    return IsUnder(path, "/proc") || IsUnder(path, "/sys") || IsUnder(path, "/dev") || IsUnder(path, "/run");
}

// The file system's id, which changes with the medium; -1 unreadable.
int64_t VolumeSerial(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return -1;
    // Clearing the top bit keeps a real id from being negative and so from being taken for the -1
    // of a failed call.
    return static_cast<int64_t>(info.f_fsid & 0x7fffffffffffffffULL);
}

}  // namespace

// --- Design files and mounts ---

int GetDesignFileType(std::string_view name) {
    const size_t slash = name.rfind('/');
    // Dropping the folders first keeps a dot in a folder name from counting: "/old.ckt/readme" has
    // no extension and gives 0.
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return 0;
    const std::string_view ext = name.substr(dot);
    if (EqualIgnoringCase(ext, ".wzn")) return 2;
    if (EqualIgnoringCase(ext, ".wzq")) return 1;
    if (EqualIgnoringCase(ext, ".ckt")) return 15;
    return 0;
}

int IsDesignFile(std::string_view path) { return GetDesignFileType(path); }

std::string DesignFileExtension(int type) {
    switch (type) {
        case 1: return ".wzq";
        case 2: return ".wzn";
        case 15: return ".ckt";
        default: return {};
    }
}

std::vector<MountEntry> ParseMounts(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        MountEntry entry;
        // Decoded only after the line is split at blanks, since a decoded blank would cut the path
        // in two.
        entry.path = WithoutTrailingSlash(DecodeMountField(point));
        if (entry.path.empty() || entry.path[0] != '/' || IsSystemMount(entry.path)) continue;
        entry.fsType = type;
        entry.kind = KindOfMount(entry.path, type);
        auto same = std::find_if(mounts.begin(), mounts.end(), [&](const MountEntry& m) { return m.path == entry.path; });
        // A later mount on the same point hides the earlier one, so it takes over that entry, in
        // its place in the list.
        if (same != mounts.end()) *same = entry;
        else mounts.push_back(entry);
    }
    return mounts;
}

std::vector<MountEntry> ReadMounts() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<MountEntry> mounts = ParseMounts(text.str());
    if (mounts.empty()) mounts.push_back({"/", "", DriveKind::Fixed});
    return mounts;
}

// The longest matching mount wins: with "/" and "/home" mounted, "/home/a" belongs to "/home". The
// result is empty when no mount holds the path.
std::string DriveRootOf(const std::vector<MountEntry>& mounts, const std::string& path) {
    std::string best;
    for (const MountEntry& m : mounts) {
        // IsUnder would look for a second slash after "/", so the root mount has its own test.
        const bool under = m.path == "/" ? StartsWith(path, "/") : IsUnder(path, m.path);
        if (under && m.path.size() > best.size()) best = m.path;
        if (under && best.empty()) best = m.path;
    }
    return best;
}

// --- The tree ---

FolderTree::FolderTree(FolderTreeView& view, bool rooted) : view_(view), rooted_(rooted) {}

void FolderTree::SetMounts(std::vector<MountEntry> mounts) {
    mounts_ = std::move(mounts);
    mountsGiven_ = true;
}

std::string FolderTree::MakeRelativeToRoot(const std::string& path) const {
    // Exactly first, then ignoring case; "\x01" marks "not under the root".
    for (int pass = 0; pass < 2; ++pass) {
        const bool exact = pass == 0;
        auto same = [&](std::string_view a, std::string_view b) { return exact ? a == b : EqualIgnoringCase(a, b); };
        if (root_ == "/") {
            if (StartsWith(path, "/")) return path.substr(1);
            continue;
        }
        // An empty result means the root itself, so failure needs a marker of its own.
        if (same(path, root_)) return {};
        if (path.size() > root_.size() && path[root_.size()] == '/' && same(path.substr(0, root_.size()), root_))
            return path.substr(root_.size() + 1);
    }
    return "\x01";
}

void FolderTree::SetStartFolder(const std::string& path, bool rooted) {
    root_ = path.empty() ? std::string() : WithoutTrailingSlash(path);
    rooted_ = rooted;
    // A selection asked for before the root was known is made relative now. The tree itself is not
    // touched until FillTree.
    if (!root_.empty() && !pending_.empty() && !pendingRelative_) {
        const std::string relative = MakeRelativeToRoot(pending_);
        if (relative != "\x01") {
            pending_ = relative;
            pendingRelative_ = true;
        }
    }
}

void FolderTree::SelectPath(const std::string& path) {
    pending_ = WithoutTrailingSlash(path);
    pendingRelative_ = false;
    if (!root_.empty()) {
        const std::string relative = MakeRelativeToRoot(pending_);
        if (relative != "\x01") {
            pending_ = relative;
            pendingRelative_ = true;
        }
    }
    // Before FillTree the request stays in pending_. In a filled rooted tree a path outside the
    // root also stays there instead of being expanded.
    if (filled_ && (pendingRelative_ || (!rooted_ && !pending_.empty()))) {
        ExpandToPath(pending_, true, false, pendingRelative_);
        pending_.clear();
        pendingRelative_ = false;
    }
}

void FolderTree::FillTree() {
    StopWatching();
    // Set before the expansions below, because SyncWatches does nothing while it is false.
    filled_ = true;
    if (root_.empty() || !FolderExists(root_)) root_ = WithoutTrailingSlash(fallback_);
    if (!rooted_ && !mountsGiven_) mounts_ = ReadMounts();
    AddDrives();
    // A rooted tree is empty at this point, so createRoot is on to let ExpandToPath make the top
    // item.
    if (!root_.empty()) ExpandToPath(root_, true, rooted_, false);
    // An empty pending_ with pendingRelative_ set is a request for the start folder itself.
    if (!pending_.empty() || pendingRelative_) {
        ExpandToPath(pending_, true, false, pendingRelative_);
        pending_.clear();
        pendingRelative_ = false;
    }
    SyncWatches();
}

void FolderTree::AddDrives() {
    view_.DeleteChildren(view_.Root());
    // serials_ runs parallel to mounts_, with -1 for a volume not read yet; AddDrive writes into
    // it, so it is sized first.
    serials_.assign(mounts_.size(), -1);
    if (rooted_) return;
    for (const MountEntry& m : mounts_) AddDrive(m);
}

void FolderTree::AddDrive(const MountEntry& mount) {
    int picture = folder_pictures::kFixedDrive;
    switch (mount.kind) {
        case DriveKind::Fixed: picture = folder_pictures::kFixedDrive; break;
        case DriveKind::Removable: picture = folder_pictures::kRemovableDrive; break;
        case DriveKind::CdRom: picture = folder_pictures::kCdRomDrive; break;
        case DriveKind::Network: picture = folder_pictures::kNetworkDrive; break;
        case DriveKind::Ram: picture = folder_pictures::kRamDrive; break;
    }
    // The record's name is the whole mount path, by which DriveOf and FindChildByName find the
    // drive again.
    FolderItemRecord record{FolderItemKind::Drive, 0, mount.path};
    Item item = view_.Insert(view_.Root(), SIZE_MAX, mount.path, record, picture, picture);
    AddDummy(item);
    if (mount.kind == DriveKind::Removable || mount.kind == DriveKind::CdRom) {
        auto it = std::find_if(mounts_.begin(), mounts_.end(), [&](const MountEntry& m) { return m.path == mount.path; });
        if (it != mounts_.end()) serials_[static_cast<size_t>(it - mounts_.begin())] = VolumeSerial(mount.path);
    }
}

// The placeholder gives an unread folder a child, so it can be shown as expandable;
// OnItemExpanding replaces it with the real entries.
void FolderTree::AddDummy(Item item) { view_.Insert(item, SIZE_MAX, "", FolderItemRecord{}, -1, -1); }

void FolderTree::FolderImages(int& image, int& selected) const {
    if (rooted_) {
        image = pictures_.folder;
        selected = pictures_.selectedFolder;
    } else {
        image = folder_pictures::kFolder;
        selected = folder_pictures::kOpenFolder;
    }
}

int FolderTree::FileImage(int type) const { return type == 1 ? pictures_.siblingFile : pictures_.designFile; }

FolderTree::Item FolderTree::CreateRootItem() {
    std::string text = root_;
    // Shows the last component only, "designs" for "/home/designs", while the record keeps the
    // full path for GetItemPath.
    if (text != "/") {
        const size_t slash = text.rfind('/');
        if (slash != std::string::npos) text = text.substr(slash + 1);
    }
    int image = 0, selected = 0;
    FolderImages(image, selected);
    Item item = view_.Insert(view_.Root(), SIZE_MAX, text, FolderItemRecord{FolderItemKind::Root, 0, root_}, image, selected);
    AddDummy(item);
    Expand(item);
    return item;
}

// Climbs to the ancestor directly below view_.Root(): a drive, or the start folder in a rooted
// tree.
FolderTree::Item FolderTree::TopItemOf(Item item) {
    if (!item) return nullptr;
    while (view_.Parent(item) && view_.Parent(item) != view_.Root()) item = view_.Parent(item);
    return item;
}

// The pointer goes into mounts_ and is valid only until that list is replaced. A rooted tree's top
// item is no drive and gives null.
const MountEntry* FolderTree::DriveOf(Item item) {
    Item top = TopItemOf(item);
    if (!top) return nullptr;
    const FolderItemRecord record = view_.Record(top);
    if (record.kind != FolderItemKind::Drive) return nullptr;
    for (const MountEntry& m : mounts_)
        if (m.path == record.name) return &m;
    return nullptr;
}

int FolderTree::DriveIndexOf(Item item) {
    const MountEntry* m = DriveOf(item);
    return m ? static_cast<int>(m - mounts_.data()) : -1;
}

// Collects the items upwards, then joins their names from the top down: "/", "home" and "amp.ckt"
// give "/home/amp.ckt". Names come from the records because the shown text of a design file can
// lack its extension.
std::string FolderTree::GetItemPath(Item item) {
    std::vector<Item> chain;
    for (Item i = item; i && i != view_.Root(); i = view_.Parent(i)) chain.push_back(i);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const FolderItemRecord record = view_.Record(*it);
        std::string part;
        switch (record.kind) {
            case FolderItemKind::Root:
            case FolderItemKind::Drive:
            case FolderItemKind::Folder:
            case FolderItemKind::DesignFile: part = record.name; break;
            case FolderItemKind::Dummy: part = view_.Text(*it); break;
        }
        if (it == chain.rbegin()) path = part;
        else path = JoinPath(path, part);
    }
    return path;
}

bool FolderTree::FolderExists(const std::string& path) {
    if (path.empty()) return false;
    const std::string p = WithoutTrailingSlash(path);
    if (p == "/") return true;
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (ec) return false;
    return fs::is_directory(status) || (fs::is_regular_file(status) && GetDesignFileType(p) != 0);
}

// Asking changes the state: with serial 7 stored and 9 found, 9 is stored and the answer is false,
// so the callers drop the old listing; the next call finds 9 again and answers true. A stored -1
// counts as no change, and an unreadable volume is not ready. Rooted trees, paths on no known
// mount and the other drive kinds are taken as ready without a look.
bool FolderTree::IsDriveReady(const std::string& path) {
    if (rooted_) return true;
    const std::string root = DriveRootOf(mounts_, path);
    auto it = std::find_if(mounts_.begin(), mounts_.end(), [&](const MountEntry& m) { return m.path == root; });
    if (it == mounts_.end()) return true;
    if (it->kind != DriveKind::Removable && it->kind != DriveKind::CdRom) return true;
    const size_t index = static_cast<size_t>(it - mounts_.begin());
    if (serials_.size() < mounts_.size()) serials_.resize(mounts_.size(), -1);
    const int64_t serial = VolumeSerial(root);
    if (serial == -1) {
        serials_[index] = -1;
        return false;
    }
    const bool changed = serials_[index] != -1 && serials_[index] != serial;
    serials_[index] = serial;
    return !changed;
}

// Folders come before files, then names are ordered ignoring case. Names that differ only in case
// are ordered by their bytes, so only identical names compare as equal.
int FolderTree::CompareItems(const FolderItemRecord& a, const FolderItemRecord& b) {
    const bool af = a.IsFolderLike(), bf = b.IsFolderLike();
    if (af != bf) return af ? -1 : 1;
    if (const int c = CompareIgnoringCase(a.name, b.name)) return c;
    return a.name.compare(b.name) < 0 ? -1 : (a.name == b.name ? 0 : 1);
}

// Returns 0 both for a folder without entries and for one that cannot be opened, and
// OnItemExpanding then refuses to expand the item.
size_t FolderTree::ListFolder(Item item, const std::string& path) {
    std::error_code ec;
    fs::directory_iterator it(path.empty() ? "/" : path, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        if (IsTopItem(item)) AddDummy(item);
        return 0;
    }
    // One walk into a list that grows with the entries found.
    std::vector<FolderItemRecord> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        // Links are followed, and an entry whose type cannot be read counts as neither folder nor
        // file.
        if (it->is_directory(typeError)) {
            entries.push_back({FolderItemKind::Folder, 0, name});
        } else if (const int type = GetDesignFileType(name); type != 0 && it->is_regular_file(typeError)) {
            entries.push_back({FolderItemKind::DesignFile, type, name});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const FolderItemRecord& a, const FolderItemRecord& b) { return CompareItems(a, b) < 0; });
    int folderImage = 0, folderSelected = 0;
    FolderImages(folderImage, folderSelected);
    for (const FolderItemRecord& e : entries) {
        if (e.kind == FolderItemKind::Folder) {
            Item child = view_.Insert(item, SIZE_MAX, e.name, e, folderImage, folderSelected);
            AddDummy(child);
        } else {
            std::string text = e.name;
            // The three design extensions are each four characters long, so "amp.ckt" shows as
            // "amp"; the record keeps the full name.
            if (rooted_ && text.size() > 4) text.resize(text.size() - 4);
            const int image = FileImage(e.fileType);
            view_.Insert(item, SIZE_MAX, text, e, image, image);
        }
    }
    return entries.size();
}

FolderTree::Item FolderTree::FindChildByName(Item first, const std::string& name) {
    // A whole exact pass comes first, so of siblings "A" and "a" the one really asked for is
    // found.
    for (int pass = 0; pass < 2; ++pass) {
        for (Item i = first; i; i = view_.NextSibling(i)) {
            const FolderItemRecord record = view_.Record(i);
            if (record.kind == FolderItemKind::Dummy) continue;
            if (pass == 0 ? record.name == name : EqualIgnoringCase(record.name, name)) return i;
        }
    }
    return nullptr;
}

// Expanding an empty folder leaves it with no child at all; this puts the dummy back so that it
// can be tried again.
void FolderTree::ResetChildren(Item item) {
    if (view_.Record(item).IsFolderLike()) {
        if (!view_.FirstChild(item)) AddDummy(item);
    } else {
        view_.DeleteChildren(item);
    }
}

// Closes a top item and forgets its listing, so that the next expansion reads it anew; the items
// below top are gone afterwards.
void FolderTree::CollapseToUnlisted(Item top) {
    view_.SetExpanded(top, false);
    view_.DeleteChildren(top);
    AddDummy(top);
    SyncWatches();
}

// Expand and Collapse call this before they change the item's state. True means the change is
// refused, and itemGone_ then tells whether the item itself has been deleted and must no longer be
// used.
bool FolderTree::OnItemExpanding(Item item, bool expanding) {
    if (expanding && singleExpand_ && !view_.IsExpanded(item) && view_.Parent(item)) {
        for (Item sibling = view_.FirstChild(view_.Parent(item)); sibling; sibling = view_.NextSibling(sibling))
            if (sibling != item && view_.IsExpanded(sibling)) Collapse(sibling);
    }
    // Reset after the siblings were closed, because each Collapse comes through this method and
    // sets it as well.
    itemGone_ = false;
    const std::string path = GetItemPath(item);
    if (listener_) listener_->FolderExpandedOrCollapsed(path);
    if (!IsDriveReady(path)) {
        Item top = TopItemOf(item);
        // The top item survives with a dummy, but an item below it is deleted with the old
        // listing.
        itemGone_ = top != item;
        CollapseToUnlisted(top);
        return true;
    }
    if (!FolderExists(path)) {
        view_.Delete(item);
        itemGone_ = true;
        SyncWatches();
        return true;
    }
    if (expanding) {
        if (view_.IsExpanded(item)) {
            view_.ScrollToTop(item);
            return false;
        }
        view_.DeleteChildren(item);
        if (ListFolder(item, path) == 0) return true;
        if (pictures_.expandedFolder >= 0 && rooted_) view_.SetImages(item, pictures_.expandedFolder, pictures_.expandedFolder);
        return false;
    }
    view_.DeleteChildren(item);
    if (view_.Record(item).IsFolderLike() || IsTopItem(item)) AddDummy(item);
    if (pictures_.expandedFolder >= 0 && rooted_) view_.SetImages(item, pictures_.folder, pictures_.folder);
    return false;
}

// False covers several cases: no item, a drive not ready, a folder gone or one without entries.
// ExpandToPath looks at itemGone_ to learn whether the item still exists.
bool FolderTree::Expand(Item item) {
    if (!item) return false;
    if (OnItemExpanding(item, true)) return false;
    view_.SetExpanded(item, true);
    SyncWatches();
    return true;
}

void FolderTree::Collapse(Item item) {
    if (!item) return;
    if (OnItemExpanding(item, false)) return;
    view_.SetExpanded(item, false);
    SyncWatches();
}

void FolderTree::OnItemExpandedOrCollapsed() { SyncWatches(); }

// Walks down from a start item, expanding each folder on the way so that its children exist to be
// searched. With "/home" mounted, "/home/a/b" starts at that drive with "a/b" left: "/home" is
// expanded and "a" found, then "a" is expanded and "b" found. The last folder is not itself
// expanded, except when the path names the start item. False means an empty path or no item to
// start from.
bool FolderTree::ExpandToPath(const std::string& path, bool select, bool createRoot, bool relative) {
    Item start = nullptr;
    std::string rest;
    if (rooted_ && relative) {
        start = view_.FirstChild(view_.Root());
        rest = path;
    } else {
        if (path.empty()) return false;
        const std::string full = WithoutTrailingSlash(path);
        if (rooted_) {
            Item top = view_.FirstChild(view_.Root());
            const std::string relativePart = MakeRelativeToRoot(full);
            if (top && relativePart != "\x01") {
                start = top;
                rest = relativePart;
            }
        } else {
            const std::string drive = DriveRootOf(mounts_, full);
            start = drive.empty() ? nullptr : FindChildByName(view_.FirstChild(view_.Root()), drive);
            if (start) rest = full.substr(drive.size());
        }
    }
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    if (!start) {
        if (!createRoot || !rooted_) return false;
        Item root = CreateRootItem();
        if (select && root) view_.Select(root);
        if (rest.empty()) return true;
        start = root;
    }
    Item item = start;
    Item target = start;
    if (rest.empty()) {
        // Returns before the selection below, which would be made on a deleted item.
        if (!view_.IsExpanded(item) && !Expand(item) && itemGone_) return true;
    }
    while (!rest.empty()) {
        if (!view_.IsExpanded(item) && !Expand(item) && itemGone_) {
            target = nullptr;
            break;
        }
        Item child = view_.FirstChild(item);
        // Nothing to search: the folder is empty or could not be opened, so the last item found
        // stays the target.
        if (!child || view_.Record(child).kind == FolderItemKind::Dummy) break;
        const size_t slash = rest.find('/');
        const std::string component = rest.substr(0, slash);
        Item found = FindChildByName(child, component);
        if (!found) {
            // A missing component selects the first child of the deepest folder reached.
            target = child;
            break;
        }
        item = target = found;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    }
    if (select && target) view_.Select(target);
    return true;
}

void FolderTree::OnSelChanged(Item item) {
    if (!item) return;
    const FolderItemRecord record = view_.Record(item);
    if (record.kind == FolderItemKind::Dummy) return;
    const std::string path = GetItemPath(item);
    if (record.kind == FolderItemKind::DesignFile) {
        if (listener_) listener_->DesignFileSelected(item, path);
        return;
    }
    const bool ready = IsDriveReady(path);
    if (ready && FolderExists(path)) {
        if (!view_.IsExpanded(item) || !view_.FirstChild(item)) ResetChildren(item);
        if (listener_) listener_->FolderSelected(item, path);
    } else if (ready) {
        // A drive or start folder that is gone stays in the tree; only items below the top are
        // removed.
        if (!IsTopItem(item)) {
            view_.Delete(item);
            SyncWatches();
        }
    } else {
        CollapseToUnlisted(TopItemOf(item));
    }
}

// Brings an open branch up to date without closing it: vanished folders and files go, new folders
// come in at their sorted place, and the children are then handled the same way. Design files are
// only removed here; new ones appear when the folder is listed again.
void FolderTree::ResyncFolders(Item item) {
    if (!item) return;
    if (view_.IsExpanded(item) && view_.FirstChild(item)) {
        const std::string path = GetItemPath(item);
        std::set<std::string> kept;
        for (Item child = view_.FirstChild(item); child;) {
            Item next = view_.NextSibling(child);
            const FolderItemRecord record = view_.Record(child);
            const std::string childPath = JoinPath(path, record.name);
            std::error_code ec;
            if (record.kind == FolderItemKind::Folder) {
                if (fs::is_directory(childPath, ec)) kept.insert(record.name);
                else view_.Delete(child);
            } else if (record.kind == FolderItemKind::DesignFile) {
                // A design file stays as long as it is there.
                if (!fs::is_regular_file(childPath, ec)) view_.Delete(child);
            }
            child = next;
        }
        std::error_code ec;
        int folderImage = 0, folderSelected = 0;
        FolderImages(folderImage, folderSelected);
        for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code typeError;
            if (name.empty() || name[0] == '.' || kept.count(name) || !it->is_directory(typeError)) continue;
            const FolderItemRecord record{FolderItemKind::Folder, 0, name};
            // Counts the siblings that sort before the new folder: between "a" and "c", "b" gets
            // index 1.
            size_t index = 0;
            for (Item child = view_.FirstChild(item); child; child = view_.NextSibling(child)) {
                const FolderItemRecord other = view_.Record(child);
                if (other.kind != FolderItemKind::Dummy && CompareItems(other, record) < 0) ++index;
            }
            Item added = view_.Insert(item, index, name, record, folderImage, folderSelected);
            AddDummy(added);
        }
        for (Item child = view_.FirstChild(item); child; child = view_.NextSibling(child)) ResyncFolders(child);
    } else if (!IsTopItem(item)) {
        ResetChildren(item);
        view_.SetExpanded(item, false);
    }
}

void FolderTree::RefreshDrive(int drive) {
    if (drive < 0 || static_cast<size_t>(drive) >= mounts_.size()) return;
    Item top = FindChildByName(view_.FirstChild(view_.Root()), mounts_[static_cast<size_t>(drive)].path);
    if (!top) return;
    // A ready drive keeps its open folders; one whose medium is out or changed is closed and its
    // listing dropped.
    if (IsDriveReady(mounts_[static_cast<size_t>(drive)].path)) ResyncFolders(top);
    else CollapseToUnlisted(top);
    SyncWatches();
}

// Removable and CD drives are not watched; IsDriveReady notices their changes when an item is
// used.
bool FolderTree::WatchesDrive(const MountEntry& mount) const {
    return mount.kind == DriveKind::Fixed || mount.kind == DriveKind::Network || mount.kind == DriveKind::Ram;
}

// A closed folder ends the branch, so only folders whose entries are on show are collected.
void FolderTree::CollectWatched(Item item, int drive, std::map<std::string, int>& out) {
    if (!view_.IsExpanded(item) || !view_.Record(item).IsFolderLike()) return;
    out[GetItemPath(item)] = drive;
    for (Item child = view_.FirstChild(item); child; child = view_.NextSibling(child)) CollectWatched(child, drive, out);
}

// Compares the folders that should be watched with those that are and passes on only the
// differences. If "/home" and "/home/a" are watched and "a" is closed, only "/home/a" is given to
// Unwatch. A rooted tree adds no watches.
void FolderTree::SyncWatches() {
    if (!watcher_ || rooted_ || !filled_) return;
    std::map<std::string, int> wanted;
    for (Item top = view_.FirstChild(view_.Root()); top; top = view_.NextSibling(top)) {
        const int drive = DriveIndexOf(top);
        if (drive >= 0 && WatchesDrive(mounts_[static_cast<size_t>(drive)])) CollectWatched(top, drive, wanted);
    }
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (!wanted.count(it->first)) {
            watcher_->Unwatch(it->first);
            it = watched_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [path, drive] : wanted)
        if (watched_.emplace(path, drive).second) watcher_->Watch(path, drive);
}

void FolderTree::StopWatching() {
    if (watcher_)
        for (const auto& [path, drive] : watched_) watcher_->Unwatch(path);
    watched_.clear();
}

void FolderTree::OnDestroy() {
    StopWatching();
    // From here SyncWatches does nothing and SelectPath only stores its path until the next
    // FillTree.
    filled_ = false;
}
