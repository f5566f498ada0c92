// A delivery folder's tree as the scan walks it: a folder swapped for a link
// while the scan runs, a tree far deeper than the open files a process may
// hold, and what must hold of any tree, random ones included.

#include "common/native_path.h"
#include "files/delivery_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_folder.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/sysmacros.h>
#endif

using namespace kestrin;
using namespace Qt::StringLiterals;
using kestrin::test::memory_folder_template;
using kestrin::test::run_in_child;

namespace {

QStringList clip_names(const BinIndex& bin)
{
    QStringList list;
    for (const BinIndex::Entry& entry : bin.entries())
        for (const BinClip& clip : entry.clips)
            list << clip.name;
    return list;
}

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool make_file(int folder, const std::string& name)
{
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

/// A chain of folders "d", each in the one before, under a root: in every
/// thousandth, beside the next "d", a folder "e" with one movie, which the
/// scan reaches only on its way back up, from far below.
class FolderChain {
public:
    static constexpr int SIDE_EVERY = 1000;

    FolderChain(const QString& root, int depth) : root_(native(root)), depth_(depth) {}

    static std::string side_clip(int level) { return "SH" + std::to_string(level) + "_comp_v001"; }

    bool make() const
    {
        int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 1; level <= depth_ && fd >= 0; ++level) {
            if (::mkdirat(fd, "d", 0755) != 0)
                break;
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (fd >= 0 && level % SIDE_EVERY == 0) {
                const int side = ::mkdirat(fd, "e", 0755) == 0 ? ::openat(fd, "e", O_RDONLY | O_DIRECTORY) : -1;
                const bool made = side >= 0 && make_file(side, side_clip(level) + ".mov");
                if (side >= 0)
                    ::close(side);
                if (!made) {
                    ::close(fd);
                    return false;
                }
            }
            if (level == depth_)
                return ::close(fd) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return false;
    }

    /// Takes the chain down again from its bottom: its paths are far too
    /// long for the system to remove it by path.
    bool remove() const
    {
        int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int level = 0;
        for (; level < depth_ && fd >= 0; ++level) {
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                break;
            ::close(fd);
            fd = next;
        }
        for (; level > 0 && fd >= 0; --level) {
            if (level % SIDE_EVERY == 0) {
                const int side = ::openat(fd, "e", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (side >= 0) {
                    ::unlinkat(side, (side_clip(level) + ".mov").c_str(), 0);
                    ::close(side);
                }
                ::unlinkat(fd, "e", AT_REMOVEDIR);
            }
            const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = up;
            if (fd < 0 || ::unlinkat(fd, "d", AT_REMOVEDIR) != 0)
                break;
        }
        if (fd >= 0)
            ::close(fd);
        return level == 0;
    }

private:
    std::string root_;
    int depth_;
};

/// Makes an empty file at @p path, and its folders.
bool touch(const QString& path)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

/// The descriptors open below @p limit.
int open_descriptors(int limit)
{
    int open = 0;
    for (int fd = 0; fd < limit; ++fd)
        open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return open;
}

} // namespace

TEST(DeliveryFolderTree, ATreeDeeperThanTheOpenFilesAllowedIsReadToItsBottom)
{
    QTemporaryDir dir(memory_folder_template());
    ASSERT_TRUE(dir.isValid());
    constexpr int DEPTH = 20000;
    const FolderChain chain(dir.path(), DEPTH);
    ASSERT_TRUE(chain.make());

    // A limit far below the depth, for the child alone.
    constexpr int LIMIT = 32;
    const std::string said = run_in_child([&] {
        const rlimit low{LIMIT, LIMIT};
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
            return std::string("cannot limit the open files");
        const int before = open_descriptors(LIMIT);
        const DeliveryBin read = read_delivery_folder(dir.path());
        std::string answer = std::to_string(read.counts.folders) + " folders, "
            + std::to_string(read.counts.unreadable.size()) + " unreadable, "
            + std::to_string(open_descriptors(LIMIT) - before) + " left open:";
        for (const QString& name : clip_names(read.bin))
            answer += ' ' + name.toStdString();
        return answer;
    });
    std::string expected = std::to_string(DEPTH + 1 + DEPTH / FolderChain::SIDE_EVERY) + " folders, 0 unreadable, 0 left open:";
    // Path order: each "e" after the "d" beside it, so the deepest first.
    for (int level = DEPTH; level > 0; level -= FolderChain::SIDE_EVERY)
        expected += ' ' + FolderChain::side_clip(level);
    EXPECT_EQ(said, expected);
    EXPECT_TRUE(chain.remove());
}

TEST(DeliveryFolderTree, AFolderSwappedForALinkWhileTheScanRunsIsNeverFollowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(u"delivery"_s);
    const QString outside = dir.filePath(u"outside"_s);
    // Outside, the names the swapped folders hold, and clips of their own.
    for (const QString& name : {u"SH900_outside_v001.mov"_s, u"SH010/SH901_outside_v001.mov"_s})
        ASSERT_TRUE(touch(outside + u'/' + name));
    QStringList swapped;
    for (int shot = 10; shot <= 80; shot += 10) {
        const QString folder = u"VendorX/SH0%1"_s.arg(shot);
        ASSERT_TRUE(touch(root + u'/' + folder + u"/SH0%1_comp_v014.mov"_s.arg(shot)));
        swapped << folder;
    }
    swapped << u"VendorX"_s; // a folder above them, too

    // The child swaps each folder for a link to the outside and back, again
    // and again, until it is stopped (or its parent is gone, or a minute has
    // passed, so that it never outlives a test that failed).
    std::vector<std::string> paths;
    for (const QString& folder : swapped)
        paths.push_back(native(root + u'/' + folder));
    const std::string target = native(outside);
    const pid_t parent = ::getpid();
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (::getppid() == parent && std::chrono::steady_clock::now() < end) {
            for (const std::string& path : paths) {
                const std::string aside = path.substr(0, path.rfind('/') + 1) + ".aside";
                if (::rename(path.c_str(), aside.c_str()) != 0)
                    continue;
                if (::symlink(target.c_str(), path.c_str()) == 0)
                    ::unlink(path.c_str());
                ::rename(aside.c_str(), path.c_str());
            }
        }
        ::_exit(0);
    }

    // At least 400 runs, and on a busy machine more, until 20 of them met
    // a folder while it was swapped.
    int raced = 0;
    for (int run = 0; run < 400 || (raced < 20 && run < 20000); ++run) {
        const DeliveryBin read = read_delivery_folder(root);
        for (const QString& name : clip_names(read.bin))
            EXPECT_FALSE(name.contains(u"outside"_s)) << "run " << run << ": " << name.toStdString();
        raced += read.counts.clips < 8 ? 1 : 0;
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    EXPECT_GT(raced, 0) << "the swaps never met a scan: the test proves nothing";
}

TEST(DeliveryFolderTree, FoldersMovedWhileTheScanIsBelowThemLeadItNowhereOutsideTheTree)
{
    QTemporaryDir dir(memory_folder_template());
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(u"delivery"_s);
    const QString outside = dir.filePath(u"outside"_s);
    // A chain deeper than the folders the scan holds open, with a folder
    // beside the chain here and there, which the scan reads on its way back.
    QString chain = root;
    QStringList levels;
    for (int level = 1; level <= 20; ++level) {
        levels << u"L%1"_s.arg(level, 2, 10, QLatin1Char('0'));
        chain += u'/' + levels.back();
    }
    const QString l04 = root + u'/' + levels.mid(0, 4).join(u'/');
    const QString l05 = l04 + u"/L05"_s;
    ASSERT_TRUE(touch(root + u"/u/SH001_comp_v001.mov"_s));
    ASSERT_TRUE(touch(l04 + u"/v/SH040_comp_v001.mov"_s));
    ASSERT_TRUE(touch(l05 + u"/w/SH050_comp_v001.mov"_s));
    ASSERT_TRUE(touch(chain + u"/y/SH020_comp_v001.mov"_s));
    for (int file = 0; file < 300; ++file) // the scan is told of them at the 256th
        ASSERT_TRUE(touch(chain + u"/x/note%1.txt"_s.arg(file)));
    // Outside, folders named as those beside the chain.
    for (const QString& name : {u"v/SH940_outside_v001.mov"_s, u"w/SH950_outside_v001.mov"_s})
        ASSERT_TRUE(touch(outside + u'/' + name));
    QDir().mkpath(dir.filePath(u"elsewhere"_s));

    // While the scan reads the bottom of the chain, L06 (and all below it)
    // goes outside, and L05, its parent, elsewhere.
    FolderScanControl control;
    bool moved = false;
    control.progress = [&](std::size_t, std::size_t) {
        if (moved)
            return;
        moved = true;
        EXPECT_EQ(::rename(native(l05 + u"/L06"_s).c_str(), native(outside + u"/L06"_s).c_str()), 0);
        EXPECT_EQ(::rename(native(l05).c_str(), native(dir.filePath(u"elsewhere/L05"_s)).c_str()), 0);
    };
    const DeliveryBin read = read_delivery_folder(root, &control);
    ASSERT_TRUE(moved);
    // L05 cannot be found again: what it still held is named. L04 and the
    // folders above it are where they were, and are read on.
    EXPECT_EQ(clip_names(read.bin), (QStringList{u"SH020_comp_v001"_s, u"SH040_comp_v001"_s, u"SH001_comp_v001"_s}));
    ASSERT_EQ(read.counts.unreadable.size(), 1u);
    EXPECT_EQ(read.counts.unreadable.front().path, levels.mid(0, 5).join(u'/') + u"/w"_s);
    EXPECT_EQ(read.counts.unreadable.front().reason, u"Moved while it was read"_s);
}

// ------------------------------------------------------------ random trees

namespace {

/// One entry of a tree to make: its name as the system's bytes.
struct Node {
    enum class Kind { folder, file, link, fifo, device };
    Kind kind = Kind::folder;
    std::string name;
    std::string target; ///< a link: where it leads
    std::vector<Node> children;
};

/// Trees of what deliveries hold and of what they should not: media named
/// every way the scan knows, names of random bytes (not UTF-8, decomposed,
/// with spaces), hidden entries, links of every kind (to files and folders
/// inside and outside the tree, leading nowhere, in loops), named pipes,
/// devices where the system lets the test make them, and now and then a
/// chain deeper than the folders the scan holds open. No name inside holds
/// "ZZOUT", which every name outside does.
class TreeMaker {
public:
    TreeMaker(std::uint32_t seed, std::string outside, bool devices)
        : random_(seed), outside_(std::move(outside)), devices_(devices) {}

    Node tree()
    {
        Node root;
        fill(root, 0);
        if (chance(8)) {
            Node* level = &root;
            // Named with a "Z", which no random name holds: never taken.
            for (int depth = 0; depth < 24; ++depth) {
                level->children.push_back(Node{Node::Kind::folder, "Zdeep", {}, {}});
                Node& side = level->children.emplace_back(Node{Node::Kind::folder, "Zside", {}, {}});
                fill(side, 3);
                level = &level->children[level->children.size() - 2];
            }
            fill(*level, 2);
        }
        return root;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int one_in) { return below(one_in) == 0; }
    template <std::size_t N> std::string pick(const char* const (&choices)[N]) { return choices[below(int(N))]; }
    std::string digit() { return std::to_string(below(10)); }
    std::string shot() { return "SH0" + digit() + "0"; }
    std::string version() { return "_v0" + digit() + digit(); }
    std::string frame() { return std::to_string(1001 + below(4)); }

    std::string random_bytes()
    {
        std::string name;
        const int length = 1 + below(8);
        while (int(name.size()) < length) {
            const char byte = char(1 + below(255));
            if (byte != '/' && byte != 'Z')
                name += byte;
        }
        return name == "." || name == ".." ? name + "x" : name;
    }

    std::string media_name()
    {
        switch (below(12)) {
        case 0: return shot() + "_comp" + version() + ".mov";
        case 1: return shot() + "_comp" + version() + "_" + pick({"1", "2"}) + ".mov";
        case 2: return shot() + "_comp" + version() + pick({"_left", "_right", "_L", ".R"}) + "." + frame() + ".exr";
        case 3: return shot() + "_comp" + version() + "." + frame() + ".exr";
        case 4: return "render." + frame() + pick({".exr", ".jpg"});
        case 5: return "A00" + digit() + "C00" + digit() + pick({".mov", ".R3D", "_1.mov"});
        case 6: return pick({"thumb.jpg", "render.mov", "preview.MP4"});
        case 7: return "SH 0" + digit() + "0 comp v00" + digit() + ".mov";
        case 8: return shot() + pick({"_Se\xcc\x81" "ance", "_S\xc3\xa9" "ance"}) + version() + ".mov";
        case 9: return random_bytes() + pick({".exr", ".MOV", ".dpx"});
        case 10: return random_bytes() + version() + "." + frame() + ".dpx";
        default: return pick({".DS_Store", "._render.1001.exr", ".hidden_v001.mov"});
        }
    }

    std::string other_name()
    {
        switch (below(4)) {
        case 0: return pick({"notes.txt", "render.py", "SH010_comp_v001.nk", "README"});
        case 1: return random_bytes();
        case 2: return random_bytes() + ".txt";
        default: return media_name();
        }
    }

    std::string folder_name()
    {
        switch (below(6)) {
        case 0:
        case 1: return shot() + "_comp" + version();
        case 2: return pick({"exr", "4096x2160", "left", "right", "VendorX", "mov"});
        case 3: return random_bytes();
        case 4: return pick({"Se\xcc\x81" "ance", "S\xc3\xa9" "ance", "two words"}) + version();
        default: return pick({".cache", ".git", "plates"});
        }
    }

    /// @p name with its "é" in the other form, composed or decomposed;
    /// empty when it holds none.
    static std::string other_form(std::string name)
    {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"e\xcc\x81", "\xc3\xa9"}, {"\xc3\xa9", "e\xcc\x81"}})
            if (const std::size_t at = name.find(from); at != std::string::npos)
                return name.replace(at, from.size(), to);
        return {};
    }

    void fill(Node& folder, int depth)
    {
        std::set<std::string> taken;
        for (const Node& child : folder.children)
            taken.insert(child.name);
        const auto add = [&](Node node) -> Node* {
            if (!taken.insert(node.name).second)
                return nullptr;
            folder.children.push_back(std::move(node));
            return &folder.children.back();
        };
        const int entries = below(9);
        for (int entry = 0; entry < entries; ++entry) {
            const int kind = below(20);
            if (kind < 4 && depth < 4) {
                const std::string name = folder_name();
                if (Node* child = add(Node{Node::Kind::folder, name, {}, {}}))
                    fill(*child, depth + 1);
                // A name and its twin in the other Unicode form are one
                // name to the scan: which of the two comes first must not
                // be left to the order they are listed in.
                if (const std::string twin = other_form(name); !twin.empty() && chance(2))
                    if (Node* child = add(Node{Node::Kind::folder, twin, {}, {}}))
                        fill(*child, depth + 1);
            } else if (kind < 12) {
                const std::string name = media_name();
                add(Node{Node::Kind::file, name, {}, {}});
                // Frames come several at a time.
                if (name.find(".100") != std::string::npos && chance(2))
                    for (const char* next : {"1001", "1002", "1003"})
                        add(Node{Node::Kind::file, name.substr(0, name.find(".100")) + "." + next
                                     + name.substr(name.find(".100") + 5), {}, {}});
            } else if (kind < 14) {
                add(Node{Node::Kind::file, other_name(), {}, {}});
            } else if (kind < 18) {
                std::string target;
                switch (below(7)) {
                case 0: target = folder.children.empty() ? "nowhere" : folder.children[std::size_t(below(int(folder.children.size())))].name; break;
                case 1: target = pick({"..", ".", "../.."}); break;
                case 2: target = outside_; break;
                case 3: target = outside_ + "/ZZOUT_comp_v001.mov"; break;
                case 4: target = outside_ + "/ZZOUT_v002"; break;
                case 5: target = "nowhere/at/all"; break;
                default: target = "loop"; break; // a link named loop leads to itself
                }
                const std::string name = target == "loop" ? std::string("loop") : other_name();
                add(Node{Node::Kind::link, name, target, {}});
            } else if (kind < 19 || !devices_) {
                add(Node{Node::Kind::fifo, chance(2) ? media_name() : other_name(), {}, {}});
            } else {
                add(Node{Node::Kind::device, chance(2) ? media_name() : other_name(), {}, {}});
            }
        }
    }

    std::mt19937 random_;
    std::string outside_;
    bool devices_;
};

/// Makes @p node's children in the folder @p path, in their order or, given
/// @p shuffle, in another.
bool materialize(const std::string& path, const Node& node, std::mt19937* shuffle = nullptr)
{
    std::vector<const Node*> order;
    for (const Node& child : node.children)
        order.push_back(&child);
    if (shuffle != nullptr)
        std::shuffle(order.begin(), order.end(), *shuffle);
    for (const Node* child : order) {
        const std::string at = path + '/' + child->name;
        bool made = false;
        switch (child->kind) {
        case Node::Kind::folder: made = ::mkdir(at.c_str(), 0755) == 0 && materialize(at, *child, shuffle); break;
        case Node::Kind::file: {
            const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            made = fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
            break;
        }
        case Node::Kind::link: made = ::symlink(child->target.c_str(), at.c_str()) == 0; break;
        case Node::Kind::fifo: made = ::mkfifo(at.c_str(), 0600) == 0; break;
        case Node::Kind::device: made = ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; break;
        }
        if (!made) {
            ADD_FAILURE() << "cannot make " << at << ": " << std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool can_make_devices(const std::string& folder)
{
    const std::string at = folder + "/device";
    const bool made = ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    ::unlink(at.c_str());
    return made;
}

bool is_media(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    return DELIVERY_MEDIA_EXTENSIONS.contains(QString::fromLatin1(name.substr(dot + 1)).toLower());
}

/// What a scan of a tree must count, walked plainly by path with lstat and
/// stat, and the composed names of every entry it may take a clip's name
/// from.
struct Reference {
    FolderScanCounts counts;
    std::size_t media = 0;
    QStringList names;

    void walk(const std::string& path)
    {
        ++counts.folders;
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string at = path + '/' + name;
            const bool hidden = name[0] == '.';
            struct stat status {};
            if (::lstat(at.c_str(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode)) {
                if (hidden) {
                    ++counts.hidden;
                } else {
                    names << composed(name);
                    walk(at);
                }
                continue;
            }
            if (S_ISLNK(status.st_mode)) {
                if (::stat(at.c_str(), &status) != 0) {
                    ++counts.dangling_links;
                    continue;
                }
                if (S_ISDIR(status.st_mode)) {
                    ++counts.folder_links;
                    continue;
                }
            }
            ++counts.files;
            if (!S_ISREG(status.st_mode)) {
                ++counts.not_media; // never opened: a named pipe would block
            } else if (hidden) {
                ++counts.hidden;
            } else if (is_media(name)) {
                ++media;
                names << composed(name);
            } else {
                ++counts.not_media;
            }
        }
        ::closedir(dir);
    }

    static QString composed(const std::string& name)
    {
        return path_from_native(QByteArrayView(name.data(), qsizetype(name.size())))
            .normalized(QString::NormalizationForm_C);
    }
};

/// Every folder's entries in the order the system lists them.
std::vector<std::string> listing(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return names;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        names.push_back(entry->d_name);
        if (entry->d_type == DT_DIR && names.back() != "." && names.back() != "..")
            folders.push_back(path + '/' + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& folder : folders)
        for (std::string& name : listing(folder))
            names.push_back(std::move(name));
    return names;
}

/// A fixture with the folder of the trees and, beside them, the outside
/// their links lead to.
class RandomTrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // A scan that opened a named pipe would wait for ever: the alarm
        // ends the program instead, and the test with it.
        ::alarm(120);
        for (const char* name : {"ZZOUT_comp_v001.mov", "ZZOUT_v002/render.1001.exr", "ZZOUT_v002/render.1002.exr"})
            ASSERT_TRUE(touch(outside() + u'/' + QString::fromLatin1(name)));
        devices_ = can_make_devices(native(dir_.path()));
    }
    void TearDown() override
    {
        ::alarm(0);
        // Names that are not UTF-8 are beyond QTemporaryDir.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(native(dir_.path()), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

    QString outside() const { return dir_.filePath(u"outside"_s); }
    std::string tree_path(const char* kind, std::uint32_t seed) const
    {
        return native(dir_.path()) + '/' + kind + std::to_string(seed);
    }
    TreeMaker maker(std::uint32_t seed) const { return TreeMaker(seed, native(outside()), devices_); }

    static constexpr std::uint32_t TREES = 300;

    QTemporaryDir dir_{memory_folder_template()};
    bool devices_ = false;
};

} // namespace

TEST_F(RandomTrees, AScanStaysInItsTreeAndCountsEveryFileOnce)
{
    std::size_t clips = 0;
    for (std::uint32_t seed = 1; seed <= TREES; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string root = tree_path("tree", seed);
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        ASSERT_TRUE(materialize(root, maker(seed).tree()));

        const DeliveryBin read = read_delivery_folder(QFile::decodeName(root.c_str()));
        Reference expected;
        expected.walk(root);
        // Every file once, by its cause; no folder beyond the tree's own.
        FolderScanCounts counted = read.counts;
        counted.clips = 0;
        counted.without_version = 0;
        EXPECT_EQ(counted, expected.counts);
        // Each clip is made of one media file or more, under the root.
        EXPECT_LE(read.counts.clips + read.counts.without_version, expected.media);
        EXPECT_EQ(read.counts.clips, read.bin.clip_count());
        for (const QString& name : clip_names(read.bin)) {
            EXPECT_FALSE(name.contains(u"ZZOUT"_s)) << name.toStdString();
            EXPECT_TRUE(std::any_of(expected.names.begin(), expected.names.end(),
                                    [&](const QString& entry) { return entry.startsWith(name); }))
                << name.toStdString() << " is named after nothing in the tree";
        }
        clips += read.counts.clips;
        std::filesystem::remove_all(root);
    }
    EXPECT_GT(clips, TREES) << "the trees should hold clips";
}

TEST_F(RandomTrees, WhatAScanFindsDoesNotDependOnTheOrderAFolderIsListedIn)
{
    std::uint32_t differed = 0;
    for (std::uint32_t seed = 1; seed <= TREES; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Node tree = maker(seed).tree();
        // The same tree twice, its entries made in another order.
        const std::string first = tree_path("first", seed);
        const std::string second = tree_path("second", seed);
        std::mt19937 order(seed);
        ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(second.c_str(), 0755), 0);
        ASSERT_TRUE(materialize(first, tree));
        ASSERT_TRUE(materialize(second, tree, &order));
        differed += listing(first) != listing(second) ? 1 : 0;

        const DeliveryBin one = read_delivery_folder(QFile::decodeName(first.c_str()));
        const DeliveryBin other = read_delivery_folder(QFile::decodeName(second.c_str()));
        EXPECT_EQ(clip_names(one.bin), clip_names(other.bin));
        EXPECT_EQ(one.counts, other.counts);
        std::filesystem::remove_all(first);
        std::filesystem::remove_all(second);
    }
    if (differed == 0)
        GTEST_SKIP() << "this file system lists a folder in one order, whatever order its entries were made in";
}
