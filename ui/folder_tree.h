// The folder tree shared by the Models and Blocks pages and the folder
// chooser, without a toolkit: it lists folders and design files lazily
// (an unlisted folder carries one dummy child so that it shows an expand
// button), walks to a path, follows the file system after changes, and in
// drive mode shows every mounted file system as a top item and asks its
// watcher to follow the expanded folders of fixed, network and RAM ones.
//
// The tree works on a small tree interface (FolderTreeView): the wx trees
// (ui/wx/file_tree.h) give theirs, tests an in-memory one. Paths use '/',
// keep their case, and the process's current folder is never changed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What an item of a folder tree stands for.
enum class FolderItemKind { Dummy, Root, Drive, Folder, DesignFile };

struct FolderItemRecord {
    FolderItemKind kind = FolderItemKind::Dummy;
    int fileType = 0;  // of a design file (GetDesignFileType)
    std::string name;  // the entry's name on disc (a design file with its extension)
    bool IsFolderLike() const {
        return kind == FolderItemKind::Root || kind == FolderItemKind::Drive || kind == FolderItemKind::Folder;
    }
};

// Design file types by extension, compared ignoring case: ".wzn" 2, ".wzq"
// 1, ".ckt" 15; 0 for anything else. Takes a name or a bare extension.
int GetDesignFileType(std::string_view name);
// The type of the extension of a path's last component.
int IsDesignFile(std::string_view path);
// The extension of a design file type (".wzn" for 2), empty for 0.
std::string DesignFileExtension(int type);

// Mounted file systems (the drives of drive mode).
enum class DriveKind { Fixed, Removable, CdRom, Network, Ram };
struct MountEntry {
    std::string path;
    std::string fsType;
    DriveKind kind = DriveKind::Fixed;
};
// Reads the text of /proc/self/mounts: the mount points in their order,
// without the system's own (under /proc, /sys, /dev and /run, except
// /run/media), each once (a later mount on the same point replaces the
// earlier one). Octal escapes ("\040") are decoded.
std::vector<MountEntry> ParseMounts(std::string_view text);
// The machine's mounts now.
std::vector<MountEntry> ReadMounts();
// The longest mount point that is a prefix of the path (by whole
// components); empty when none.
std::string DriveRootOf(const std::vector<MountEntry>& mounts, const std::string& path);

// The tree interface. Items are opaque handles; null is no item. Root()
// is the invisible root whose children are the top items.
class FolderTreeView {
public:
    using Item = void*;
    virtual ~FolderTreeView() = default;
    virtual Item Root() = 0;
    virtual Item FirstChild(Item item) = 0;
    virtual Item NextSibling(Item item) = 0;
    virtual Item Parent(Item item) = 0;
    // Inserts a child at position `index` of the parent's children (past
    // the end: last).
    virtual Item Insert(Item parent, size_t index, const std::string& text, const FolderItemRecord& record, int image,
                        int selectedImage) = 0;
    virtual void Delete(Item item) = 0;
    virtual void DeleteChildren(Item item) = 0;
    virtual std::string Text(Item item) = 0;
    virtual FolderItemRecord Record(Item item) = 0;
    virtual void SetImages(Item item, int image, int selectedImage) = 0;
    virtual bool IsExpanded(Item item) = 0;
    // Shows or hides the children without asking the tree logic again.
    virtual void SetExpanded(Item item, bool expanded) = 0;
    virtual Item Selection() = 0;
    // Selects without reporting the change as the user's.
    virtual void Select(Item item) = 0;
    virtual void ClearSelectedLook(Item item) { (void)item; }
    virtual void ScrollToTop(Item item) { (void)item; }
};

// Follows folders for the tree (drive mode): the set of watched paths is
// handed over whole whenever it changes.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;
    // Starts watching `path` (a folder of drive `drive`) for folders made,
    // removed or renamed in it.
    virtual void Watch(const std::string& path, int drive) = 0;
    virtual void Unwatch(const std::string& path) = 0;
};

// What the tree tells its owner.
class FolderTreeListener {
public:
    virtual ~FolderTreeListener() = default;
    // A folder was expanded or collapsed (by any road).
    virtual void FolderExpandedOrCollapsed(const std::string& path) { (void)path; }
    // The user selected a design file's item.
    virtual void DesignFileSelected(FolderTreeView::Item item, const std::string& path) {
        (void)item;
        (void)path;
    }
    // The user selected a folder and it was refreshed.
    virtual void FolderSelected(FolderTreeView::Item item, const std::string& path) {
        (void)item;
        (void)path;
    }
};

// Picture indexes of bitmap 380's strip.
namespace folder_pictures {
constexpr int kFixedDrive = 0, kRemovableDrive = 1, kCdRomDrive = 2, kNetworkDrive = 3, kRamDrive = 4;
constexpr int kFolder = 5, kOpenFolder = 6;
constexpr int kSiblingFile = 7, kDesignFile = 8;
constexpr int kBook = 9, kOpenBook = 10;
constexpr int kSiblingFilePlus = 11, kDesignFilePlus = 12;
constexpr int kBook2 = 13, kOpenBook2 = 14;
constexpr int kCount = 15;
}  // namespace folder_pictures

// The pictures a tree gives its items in rooted mode (drive mode always
// uses the drive pictures and 5/6 for folders).
struct FolderTreePictures {
    int folder = folder_pictures::kFolder;
    int selectedFolder = folder_pictures::kFolder;
    // Shown on a folder while it is expanded; -1 keeps the folder's.
    int expandedFolder = -1;
    int siblingFile = folder_pictures::kSiblingFile;  // type 1
    int designFile = folder_pictures::kDesignFile;    // the other types
};

class FolderTree {
public:
    using Item = FolderTreeView::Item;

    FolderTree(FolderTreeView& view, bool rooted);

    void SetListener(FolderTreeListener* listener) { listener_ = listener; }
    void SetWatcher(FolderWatcher* watcher) { watcher_ = watcher; }
    void SetPictures(const FolderTreePictures& pictures) { pictures_ = pictures; }
    // The folder used when the root is empty or missing (the program's).
    void SetFallbackFolder(const std::string& path) { fallback_ = path; }
    // The mounts drive mode shows (default: ReadMounts() when filling).
    void SetMounts(std::vector<MountEntry> mounts);
    // Expanding an item collapses its expanded siblings first.
    void SetSingleExpand(bool on) { singleExpand_ = on; }

    // The root folder and the mode; a pending selection under the root is
    // kept relative to it.
    void SetStartFolder(const std::string& path, bool rooted);
    // Walks to the path once the tree is filled (now, when it is).
    void SelectPath(const std::string& path);
    // Builds the tree: the root (or every drive), then the pending path.
    void FillTree();
    bool IsFilled() const { return filled_; }
    bool IsRooted() const { return rooted_; }
    const std::string& RootPath() const { return root_; }

    std::string GetItemPath(Item item);
    bool ExpandToPath(const std::string& path, bool select, bool createRoot, bool relative);
    Item FindChildByName(Item first, const std::string& name);
    size_t ListFolder(Item item, const std::string& path);
    // Folders before design files, then names ignoring case (then exactly).
    static int CompareItems(const FolderItemRecord& a, const FolderItemRecord& b);
    void ResetChildren(Item item);
    void ResyncFolders(Item item);
    void RefreshDrive(int drive);
    void AddDrives();
    void AddDrive(const MountEntry& mount);
    bool IsDriveReady(const std::string& path);
    static bool FolderExists(const std::string& path);

    // The user (or the walk) expands or collapses an item: true cancels.
    bool OnItemExpanding(Item item, bool expanding);
    // The user moved the selection.
    void OnSelChanged(Item item);
    // The window goes: every watch ends and the tree counts as unfilled.
    void OnDestroy();

    // Expands through OnItemExpanding, as a click on the button does.
    bool Expand(Item item);
    void Collapse(Item item);
    // The window finished an expanding or collapsing: the watches follow.
    void OnItemExpandedOrCollapsed();

    // The folders watched now (drive mode).
    const std::map<std::string, int>& WatchedFolders() const { return watched_; }
    const std::vector<MountEntry>& Mounts() const { return mounts_; }

private:
    Item TopItemOf(Item item);
    bool IsTopItem(Item item) { return item && view_.Parent(item) == view_.Root(); }
    int DriveIndexOf(Item item);
    const MountEntry* DriveOf(Item item);
    void AddDummy(Item item);
    void CollapseToUnlisted(Item top);
    Item CreateRootItem();
    int FileImage(int type) const;
    void FolderImages(int& image, int& selected) const;
    bool WatchesDrive(const MountEntry& mount) const;
    // Brings the watches in line with the expanded folders of watched drives.
    void SyncWatches();
    void CollectWatched(Item item, int drive, std::map<std::string, int>& out);
    void StopWatching();
    std::string MakeRelativeToRoot(const std::string& path) const;

    FolderTreeView& view_;
    FolderTreeListener* listener_ = nullptr;
    FolderWatcher* watcher_ = nullptr;
    FolderTreePictures pictures_;
    bool rooted_;
    bool filled_ = false;
    std::string root_;
    std::string fallback_;
    std::string pending_;
    bool pendingRelative_ = false;
    bool itemGone_ = false;
    bool singleExpand_ = false;  // the last expanding removed its item
    bool mountsGiven_ = false;
    std::vector<MountEntry> mounts_;
    std::vector<int64_t> serials_;  // per drive; -1 unread
    std::map<std::string, int> watched_;  // path → drive index
};
