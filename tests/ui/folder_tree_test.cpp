// The folder tree on temporary folders and an in-memory tree.
#include "ui/folder_tree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A tree in memory: nodes with children in order.
class MemoryTree : public FolderTreeView {
public:
    // Each node owns its children, and parent is a plain back pointer that stays null for the root
    // only. The children are held through unique_ptr, so a node keeps its address when siblings
    // come and go, and an Item handed out earlier stays usable until that node or a folder above
    // it is deleted.
    struct Node {
        Node* parent = nullptr;
        std::list<std::unique_ptr<Node>> children;
        std::string text;
        FolderItemRecord record;
        int image = -1, selectedImage = -1;
        bool expanded = false;
    };

    // The root is a hidden holder that Insert never made. What a user would see as the first line
    // of the tree is its first child, which Top() returns.
    Item Root() override { return &root_; }
    Item FirstChild(Item item) override {
        Node* n = N(item);
        return n->children.empty() ? nullptr : n->children.front().get();
    }
    // Finds the item again in its parent's list on each call, so walking n siblings costs about n
    // * n / 2 steps. The root has no parent and so no sibling.
    Item NextSibling(Item item) override {
        Node* n = N(item);
        if (!n->parent) return nullptr;
        auto& list = n->parent->children;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == n) return ++it == list.end() ? nullptr : it->get();
        return nullptr;
    }
    Item Parent(Item item) override { return N(item)->parent; }
    // The index is a wish: a value past the end appends. With two children, index 1 puts the new
    // node between them and index 9 puts it last.
    Item Insert(Item parent, size_t index, const std::string& text, const FolderItemRecord& record, int image,
                int selectedImage) override {
        Node* p = N(parent);
        auto node = std::make_unique<Node>();
        node->parent = p;
        node->text = text;
        node->record = record;
        node->image = image;
        node->selectedImage = selectedImage;
        // Taken before the move below, which leaves node empty.
        Node* raw = node.get();
        auto at = p->children.begin();
        // The index is cut to the list's size because advancing an iterator beyond end() is
        // undefined.
        std::advance(at, std::min(index, p->children.size()));
        p->children.insert(at, std::move(node));
        return raw;
    }
    // The item must not be the root, since its parent is dereferenced. The selection is cleared
    // first: IsUnder climbs from the selected node through its parents, and those must still
    // exist. A selection deep inside the deleted folder is dropped as well, so Selection() never
    // returns a freed node.
    void Delete(Item item) override {
        Node* n = N(item);
        if (IsUnder(selection_, n)) selection_ = nullptr;
        n->parent->children.remove_if([n](const std::unique_ptr<Node>& c) { return c.get() == n; });
    }
    // Drops the selection only when it lies below the item. A selection on the item itself
    // survives, because that node is not deleted.
    void DeleteChildren(Item item) override {
        Node* n = N(item);
        for (auto& c : n->children)
            if (IsUnder(selection_, c.get())) selection_ = nullptr;
        n->children.clear();
    }
    std::string Text(Item item) override { return N(item)->text; }
    FolderItemRecord Record(Item item) override { return N(item)->record; }
    void SetImages(Item item, int image, int selectedImage) override {
        N(item)->image = image;
        N(item)->selectedImage = selectedImage;
    }
    bool IsExpanded(Item item) override { return N(item)->expanded; }
    // Only sets the flag. Listing the folder's contents is left to FolderTree::Expand, so setting
    // this directly adds no children.
    void SetExpanded(Item item, bool expanded) override { N(item)->expanded = expanded; }
    Item Selection() override { return selection_; }
    void Select(Item item) override { selection_ = N(item); }

    // The texts of an item's children.
    std::vector<std::string> Texts(Item item) {
        std::vector<std::string> out;
        for (auto& c : N(item)->children) out.push_back(c->text);
        return out;
    }
    Item Top() { return FirstChild(Root()); }

private:
    // An Item is a Node pointer without its type, so only items that came from this view may be
    // passed in. Null stays null, which lets Select(nullptr) clear the selection.
    static Node* N(Item item) { return static_cast<Node*>(item); }
    // An item counts as under itself, which Delete relies on when the selected node is the one
    // that goes. A null item is under nothing, so callers need not check for a selection first.
    static bool IsUnder(Node* item, Node* folder) {
        for (Node* n = item; n; n = n->parent)
            if (n == folder) return true;
        return false;
    }
    Node root_;
    Node* selection_ = nullptr;
};

// Holds the watches in force now, not a log of calls. Watching a path twice leaves one entry with
// the later drive number, and ending a watch that does not exist changes nothing, so the tests
// compare the whole map with the expected state.
class RecordingWatcher : public FolderWatcher {
public:
    void Watch(const std::string& path, int drive) override { watched[path] = drive; }
    void Unwatch(const std::string& path) override { watched.erase(path); }
    std::map<std::string, int> watched;
};

class FolderTreeTest : public ::testing::Test {
protected:
    // The folder name carries the process id and the test's name, so tests running side by side do
    // not share files. Removing it first clears what an aborted run with the same id may have
    // left.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vexo_folder_tree_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Models");
        models_ = (dir_ / "Models").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes the missing folders above the file too, so one call such as one/two/b.wzn builds the
    // whole branch.
    void Touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

    fs::path dir_;
    std::string models_;
};

// Only the part after the last dot of the last path component counts: a.wzn.bak is no design file,
// and the dot in /x.wzn/readme belongs to a folder. A name that is nothing but an extension, .WZN,
// still has its type.
TEST(DesignFiles, TypeComesFromTheLastExtensionIgnoringCase) {
    const std::pair<const char*, int> cases[] = {
        {"a.wzn", 2}, {".WZN", 2}, {"B.Wzq", 1}, {"c.CKT", 15}, {"a.wzn.bak", 0}, {"wzn", 0}, {"/x.wzn/readme", 0}, {"", 0},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(GetDesignFileType(name), type) << name;
    EXPECT_EQ(IsDesignFile("/home/u/Models/Start Here.wzn"), 2);
}

// Results keep the order of the text. The tmpfs on /run goes while the stick mounted below it
// stays, an ext4 disk under /mnt counts as removable because of its place, and \040 is the octal
// escape for a space. The line with too few fields is skipped, and the second /home adds no second
// entry.
TEST(Mounts, SystemMountsGoAndKindsFollowTypeAndPlace) {
    const char* text =
        "overlay / overlay rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "/dev/sdb1 /run/media/ann/STICK vfat rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "server:/x /srv/share nfs4 rw 0 0\n"
        "//pc/d /mnt/pc cifs rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sr0 /media/cd iso9660 ro 0 0\n"
        "/dev/sdc1 /mnt/My\\040Disk ext4 rw 0 0\n"
        "broken line\n"
        "/dev/sda3 /home ext4 rw 0 0\n";
    const std::vector<MountEntry> mounts = ParseMounts(text);
    const std::vector<std::pair<std::string, DriveKind>> expected = {
        {"/", DriveKind::Fixed},         {"/run/media/ann/STICK", DriveKind::Removable}, {"/home", DriveKind::Fixed},
        {"/srv/share", DriveKind::Network}, {"/mnt/pc", DriveKind::Network},            {"/tmp", DriveKind::Ram},
        {"/media/cd", DriveKind::CdRom},   {"/mnt/My Disk", DriveKind::Removable},
    };
    // Stops here on a wrong count, since the loop indexes both lists by the same number.
    ASSERT_EQ(mounts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mounts[i].path, expected[i].first);
        EXPECT_EQ(mounts[i].kind, expected[i].second) << mounts[i].path;
    }
    // The deepest mount that matches whole path components wins: /homework begins with the letters
    // of /home but is not inside it, so its root is /.
    const std::pair<const char*, const char*> roots[] = {
        {"/home/ann/x", "/home"}, {"/home", "/home"}, {"/homework", "/"}, {"/mnt/My Disk/a", "/mnt/My Disk"}, {"/", "/"}};
    for (const auto& [path, root] : roots) EXPECT_EQ(DriveRootOf(mounts, path), root) << path;
}

TEST_F(FolderTreeTest, RootedListingShowsFoldersThenDesignFilesByNameWithoutExtensions) {
    for (const char* f : {"b.wzn", "A.ckt", "c.WZQ", "notes.txt", "a.wzn.bak", ".hidden.wzn", "Zed/x.wzn", "alpha/y.wzn",
                          ".secret/z.wzn"})
        Touch(dir_ / "Models" / f);
    MemoryTree view;
    FolderTree tree(view, true);
    // The extra slash must not reach the item paths, which are compared with models_ without one.
    tree.SetStartFolder(models_ + "/", true);
    tree.FillTree();
    auto top = view.Top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(view.Text(top), "Models");
    EXPECT_TRUE(view.IsExpanded(top));
    EXPECT_EQ(view.NextSibling(top), nullptr);
    EXPECT_EQ(view.Texts(top), (std::vector<std::string>{"alpha", "Zed", "A", "b", "c"}));
    // Every item's path, the files with their extensions.
    std::vector<std::string> paths;
    for (auto i = view.FirstChild(top); i; i = view.NextSibling(i)) paths.push_back(tree.GetItemPath(i));
    EXPECT_EQ(paths, (std::vector<std::string>{models_ + "/alpha", models_ + "/Zed", models_ + "/A.ckt", models_ + "/b.wzn",
                                               models_ + "/c.WZQ"}));
    EXPECT_EQ(tree.GetItemPath(top), models_);
    // Folders carry a dummy child until they are expanded.
    auto alpha = view.FirstChild(top);
    EXPECT_EQ(view.Texts(alpha), (std::vector<std::string>{""}));
    // Expanding swaps the dummy for the real listing, so the empty text is gone from the next
    // check.
    EXPECT_TRUE(tree.Expand(alpha));
    EXPECT_EQ(view.Texts(alpha), (std::vector<std::string>{"y"}));
    EXPECT_EQ(tree.GetItemPath(view.FirstChild(alpha)), models_ + "/alpha/y.wzn");
}

TEST_F(FolderTreeTest, MissingRootFallsBackAndADeletedFolderGoesWhenExpanded) {
    Touch(dir_ / "Models" / "gone" / "a.wzn");
    MemoryTree view;
    FolderTree tree(view, true);
    tree.SetFallbackFolder(models_);
    tree.SetStartFolder((dir_ / "nowhere").string(), true);
    tree.FillTree();
    EXPECT_EQ(tree.GetItemPath(view.Top()), models_);
    auto gone = tree.FindChildByName(view.FirstChild(view.Top()), "gone");
    ASSERT_NE(gone, nullptr);
    fs::remove_all(dir_ / "Models" / "gone");
    // The failed expansion takes the folder's item out of the view, so gone must not be used after
    // this line; the check looks at its parent instead.
    EXPECT_FALSE(tree.Expand(gone));
    EXPECT_TRUE(view.Texts(view.Top()).empty());
}

TEST_F(FolderTreeTest, ExpandToPathWalksDownAndStopsAtTheDeepestFolder) {
    Touch(dir_ / "Models" / "one" / "two" / "b.wzn");
    Touch(dir_ / "Models" / "one" / "two" / "a.wzn");
    Touch(dir_ / "Models" / "one" / "Three" / "c.wzn");
    MemoryTree view;
    FolderTree tree(view, true);
    tree.SetStartFolder(models_, true);
    tree.FillTree();
    struct Case {
        std::string path;
        std::string selected;
    } cases[] = {
        {models_ + "/one/two/b.wzn", models_ + "/one/two/b.wzn"},
        {models_ + "/one/two", models_ + "/one/two"},
        // A missing last part: the deepest folder's first child.
        {models_ + "/one/two/missing.wzn", models_ + "/one/two/a.wzn"},
        // Exactly first, then ignoring case.
        {models_ + "/ONE/three", models_ + "/one/Three"},
    };
    // The cases share one tree, so later ones start with folders already open. Each expected
    // selection differs from the one before it, so a call that selected nothing would be noticed.
    for (const Case& c : cases) {
        tree.SelectPath(c.path);
        ASSERT_NE(view.Selection(), nullptr) << c.path;
        EXPECT_EQ(tree.GetItemPath(view.Selection()), c.selected) << c.path;
    }
    // A path outside the root walks nowhere.
    EXPECT_FALSE(tree.ExpandToPath((dir_ / "elsewhere").string(), true, false, false));
}

TEST_F(FolderTreeTest, PendingSelectionIsWalkedWhenTheTreeFills) {
    Touch(dir_ / "Models" / "sub" / "deep" / "a.wzn");
    MemoryTree view;
    FolderTree tree(view, true);
    // There is nothing to walk yet, so the path has to be remembered until FillTree, across the
    // call that sets the start folder.
    tree.SelectPath(models_ + "/sub/deep");
    tree.SetStartFolder(models_, true);
    EXPECT_EQ(view.Top(), nullptr);
    tree.FillTree();
    ASSERT_NE(view.Selection(), nullptr);
    EXPECT_EQ(tree.GetItemPath(view.Selection()), models_ + "/sub/deep");
}

TEST_F(FolderTreeTest, ManyDesignFilesListWithTheirOwnPaths) {
    constexpr int kFiles = 5000;
    // The zero-padded numbers make name order equal to number order, and the extensions take
    // turns: f00000.wzn, f00001.wzq, f00002.ckt, f00003.wzn. Sorting by type or mixing up
    // extensions would therefore break the sequence.
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.%s", i, i % 3 == 0 ? "wzn" : (i % 3 == 1 ? "wzq" : "ckt"));
        std::ofstream(dir_ / "Models" / name) << "x";
    }
    fs::create_directories(dir_ / "Models" / "folder");
    MemoryTree view;
    FolderTree tree(view, true);
    tree.SetStartFolder(models_, true);
    tree.FillTree();
    auto top = view.Top();
    int count = 0;
    auto item = view.FirstChild(top);
    EXPECT_EQ(tree.GetItemPath(item), models_ + "/folder");
    // Starts after the folder, which is listed ahead of the files, so count is also the number in
    // the file's name.
    for (item = view.NextSibling(item); item; item = view.NextSibling(item), ++count) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.%s", count, count % 3 == 0 ? "wzn" : (count % 3 == 1 ? "wzq" : "ckt"));
        ASSERT_EQ(tree.GetItemPath(item), models_ + "/" + name);
        // Looks up by the name with its extension, though the item's text has none. Only counts 0,
        // 997, 1994 and so on up to 4985 are tried, six lookups in all.
        if (count % 997 == 0) ASSERT_EQ(tree.FindChildByName(view.FirstChild(top), name), item);
    }
    EXPECT_EQ(count, kFiles);
}

TEST_F(FolderTreeTest, ResyncKeepsFilesAddsAndDropsFoldersAndLeavesTheCurrentFolder) {
    Touch(dir_ / "Models" / "keep" / "k.wzn");
    Touch(dir_ / "Models" / "drop" / "d.wzn");
    Touch(dir_ / "Models" / "m.wzn");
    Touch(dir_ / "Models" / "later.wzn");
    // The working folder belongs to the whole process, so a change left behind by the resync would
    // reach other code.
    const fs::path before = fs::current_path();
    MemoryTree view;
    FolderTree tree(view, true);
    tree.SetStartFolder(models_, true);
    tree.FillTree();
    auto top = view.Top();
    // Opened before the changes on disk, so that the resync of the top item also has a listed
    // folder further down to bring up to date.
    tree.Expand(tree.FindChildByName(view.FirstChild(top), "keep"));
    fs::remove_all(dir_ / "Models" / "drop");
    fs::remove(dir_ / "Models" / "later.wzn");
    fs::create_directories(dir_ / "Models" / "added");
    fs::create_directories(dir_ / "Models" / "keep" / "inner");
    tree.ResyncFolders(top);
    EXPECT_EQ(view.Texts(top), (std::vector<std::string>{"added", "keep", "m"}));
    // Looked up again, so the check does not depend on the old item having survived the resync.
    auto keep = tree.FindChildByName(view.FirstChild(top), "keep");
    EXPECT_EQ(view.Texts(keep), (std::vector<std::string>{"inner", "k"}));
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(FolderTreeTest, DriveModeWatchesExpandedFoldersOfWatchedDrivesOnlyWhileFilled) {
    fs::create_directories(dir_ / "fixed" / "a" / "b");
    fs::create_directories(dir_ / "stick" / "s");
    const std::string fixed = (dir_ / "fixed").string(), stick = (dir_ / "stick").string();
    MemoryTree view;
    // Declared before the tree and therefore destroyed after it, as the tree is given its address.
    RecordingWatcher watcher;
    FolderTree tree(view, false);
    tree.SetWatcher(&watcher);
    // The position in this list is the drive number: fixed is 0 and stick is 1. The watcher
    // receives that number, and RefreshDrive takes it.
    tree.SetMounts({{fixed, "ext4", DriveKind::Fixed}, {stick, "vfat", DriveKind::Removable}});
    tree.SetStartFolder(fixed + "/a/b", false);
    tree.FillTree();
    EXPECT_EQ(view.Texts(view.Root()), (std::vector<std::string>{fixed, stick}));
    EXPECT_EQ(tree.GetItemPath(view.Selection()), fixed + "/a/b");
    // The walk to a/b expands the drive and a, and both are watched. The folder b is only
    // selected, so it has no watch.
    EXPECT_EQ(watcher.watched, (std::map<std::string, int>{{fixed, 0}, {fixed + "/a", 0}}));
    // A removable drive is never watched.
    tree.Expand(view.NextSibling(view.Top()));
    EXPECT_EQ(watcher.watched.size(), 2u);
    // A folder made meanwhile shows after the drive's refresh.
    fs::create_directories(dir_ / "fixed" / "a" / "new");
    auto a = tree.FindChildByName(view.FirstChild(view.Top()), "a");
    // The item a is used again after this call, so the refresh has to update the folder in place,
    // not replace its item.
    tree.RefreshDrive(0);
    EXPECT_EQ(view.Texts(a), (std::vector<std::string>{"b", "new"}));
    // Collapsing ends the watches below.
    tree.Collapse(a);
    EXPECT_EQ(watcher.watched, (std::map<std::string, int>{{fixed, 0}}));
    // A second fill replaces the watches, a destroyed tree has none, and a
    // refilled one watches again.
    tree.SetStartFolder(fixed + "/a", false);
    tree.FillTree();
    // Now a is the selected end of the walk and stays closed, which leaves the drive as the one
    // watched folder.
    EXPECT_EQ(watcher.watched, (std::map<std::string, int>{{fixed, 0}}));
    tree.OnDestroy();
    EXPECT_TRUE(watcher.watched.empty());
    EXPECT_FALSE(tree.IsFilled());
    tree.FillTree();
    EXPECT_EQ(watcher.watched, (std::map<std::string, int>{{fixed, 0}}));
}

TEST_F(FolderTreeTest, RootedTreesWatchNothing) {
    fs::create_directories(dir_ / "Models" / "a");
    MemoryTree view;
    RecordingWatcher watcher;
    FolderTree tree(view, true);
    tree.SetWatcher(&watcher);
    tree.SetStartFolder(models_, true);
    tree.FillTree();
    // The step that adds a watch in drive mode. A watcher is set here, so the empty map comes from
    // the tree being rooted.
    tree.Expand(view.FirstChild(view.Top()));
    EXPECT_TRUE(watcher.watched.empty());
}

}  // namespace
