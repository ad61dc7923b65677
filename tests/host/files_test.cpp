// Host file services: 8.3 aliases over real host names, DOS paths, handles,
// searches and drives, each test in a fresh temporary directory.
#include "host/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class HostFilesTest : public ::testing::Test {
protected:
    fs::path root;
    HostFiles hf;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hfXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        ASSERT_TRUE(files_init(hf, root.c_str()));
    }

    void TearDown() override {
        files_close_all(hf);
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // A host file whose content is its own relative path, unless given.
    void make_file(const std::string& rel, const std::string* content = nullptr) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << (content ? *content : rel);
    }

    std::string host_content(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Reads a whole file through the emulated side; "<none>" when it does not open.
    std::string dos_content(const char* name) { return handle_content(files_open(hf, name, OpenMode::read_only)); }

    // The rest of an open file, which is then closed; "<none>" for kNoHandle.
    std::string handle_content(int h) {
        if (h == kNoHandle) return "<none>";
        std::string s;
        char buf[64];
        int32_t n;
        while ((n = files_read(hf, h, buf, sizeof buf)) > 0) s.append(buf, n);
        files_close(hf, h);
        return s;
    }

    // Every search result for a pattern, in the order returned.
    std::vector<HostDirEntry> find_all(const char* pattern, uint8_t attributes) {
        std::vector<HostDirEntry> out;
        HostDirEntry e;
        for (FindResult r = files_find_first(hf, pattern, attributes, e); r == FindResult::found;
             r = files_find_next(hf, e))
            out.push_back(e);
        return out;
    }

    std::set<std::string> names(const char* pattern, uint8_t attributes) {
        std::set<std::string> s;
        for (const HostDirEntry& e : find_all(pattern, attributes)) s.insert(e.name);
        return s;
    }

    std::string cwd() {
        std::string s;
        EXPECT_TRUE(files_current_directory(hf, kDriveC, s));
        return s;
    }

    size_t host_entry_count(const fs::path& dir) {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

// Real names and the 8.3 names the emulated machine must see for them.
struct AliasCase {
    const char* real;
    const char* alias;
};

const AliasCase kAliasCases[] = {
    {"game.prg", "GAME.PRG"},            // valid 8.3: upper-case form
    {"KERNAL.ROM", "KERNAL.ROM"},
    {"noext", "NOEXT"},
    {"README.markdown", "README~1.MAR"},  // long extension
    {"archive.tar.gz", "ARCHIV~1.GZ"},    // several dots: extension after the last
    {"x.y.z", "XY~1.Z"},
    {"trailing.", "TRAILI~1"},            // a trailing dot is not an empty extension
    {"a b.txt", "AB~1.TXT"},              // blanks are dropped
    {"plus+4.d64", "PLUS_4~1.D64"},       // characters DOS refuses become "_"
    {"caf\xc3\xa9.prg", "CAF_~1.PRG"},    // one "_" per UTF-8 character
    // Clashes of case: the upper-case real name keeps the plain name; a real
    // name that already looks like an alias keeps it too.
    {"DISK.D64", "DISK.D64"},
    {"Disk.D64", "DISK~2.D64"},
    {"disk.d64", "DISK~3.D64"},
    {"disk~1.d64", "DISK~1.D64"},
    // Ten long names with one prefix: the tenth number takes a base character.
    {"longname01.txt", "LONGNA~1.TXT"},
    {"longname02.txt", "LONGNA~2.TXT"},
    {"longname03.txt", "LONGNA~3.TXT"},
    {"longname04.txt", "LONGNA~4.TXT"},
    {"longname05.txt", "LONGNA~5.TXT"},
    {"longname06.txt", "LONGNA~6.TXT"},
    {"longname07.txt", "LONGNA~7.TXT"},
    {"longname08.txt", "LONGNA~8.TXT"},
    {"longname09.txt", "LONGNA~9.TXT"},
    {"longname10.txt", "LONGN~10.TXT"},
};

TEST_F(HostFilesTest, AliasesOfRealNamesAndRoundTrip) {
    for (const AliasCase& c : kAliasCases) make_file(c.real);
    fs::create_directory(root / "Sub Dir");
    fs::create_directory(root / "games");
    make_file(".hidden");

    std::map<std::string, uint8_t> seen;
    for (const HostDirEntry& e : find_all("*.*", kAttrDirectory)) seen[e.name] = e.attributes;
    std::map<std::string, uint8_t> expected = {{"SUBDIR~1", kAttrDirectory}, {"GAMES", kAttrDirectory},
                                               {".", kAttrDirectory}, {"..", kAttrDirectory}};
    for (const AliasCase& c : kAliasCases) expected[c.alias] = kAttrArchive;
    EXPECT_EQ(seen, expected);

    // Each alias, in any case, reaches the real file it stands for.
    for (const AliasCase& c : kAliasCases) {
        EXPECT_EQ(dos_content(c.alias), c.real) << c.alias;
        std::string lower = c.alias;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(dos_content(lower.c_str()), c.real) << lower;
        std::string host;
        ASSERT_TRUE(files_host_path(hf, c.alias, host));
        EXPECT_EQ(fs::path(host), root / c.real);
    }
    // Writing through an alias changes the real file.
    int h = files_open(hf, "readme~1.mar", OpenMode::write_only);
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(files_write(hf, h, "NEW", 3), 3);
    files_close(hf, h);
    EXPECT_EQ(host_content(root / "README.markdown").substr(0, 3), "NEW");

    // Dot-files are hidden: listed only when hidden entries are asked for,
    // and without shifting visible aliases.
    EXPECT_EQ(names("*.*", kAttrAll).count("HIDDEN~1"), 1u);
    EXPECT_EQ(dos_content("HIDDEN~1"), ".hidden");
}

TEST_F(HostFilesTest, AliasesDoNotDependOnCreationOrder) {
    const std::vector<std::string> reals = {"Beta.prg",   "beta.prg",  "BETA.PRG",      "a long name.d64",
                                            "along.name", "a.lo.ng",   "Alongname.d64", "z"};
    for (const char* sub : {"one", "two"}) fs::create_directory(root / sub);
    for (size_t i = 0; i < reals.size(); ++i) {
        make_file("one/" + reals[i]);
        make_file("two/" + reals[reals.size() - 1 - i]);
    }
    // alias -> real name, through a listing of the directory
    auto mapping = [&](const char* dir) {
        std::map<std::string, std::string> m;
        EXPECT_TRUE(files_change_directory(hf, dir)) << dir;
        for (const HostDirEntry& e : find_all("*.*", 0)) {
            std::string c = dos_content(e.name);
            m[e.name] = c.substr(c.find('/') + 1);
        }
        EXPECT_TRUE(files_change_directory(hf, ".."));
        return m;
    };
    std::map<std::string, std::string> one = mapping("ONE"), two = mapping("TWO");
    EXPECT_EQ(one.size(), reals.size());
    EXPECT_EQ(one, two);
    EXPECT_EQ(one, mapping("ONE"));  // and from one listing to the next
    EXPECT_EQ(one["BETA.PRG"], "BETA.PRG");
}

// A numbered alias once seen keeps pointing at its file when a clashing long
// name that sorts before it appears later (as another program may create one
// while an image is attached by its DOS path).
TEST_F(HostFilesTest, AGivenAliasStaysWithItsFile) {
    make_file("game-zeta.prg");
    EXPECT_EQ(names("*.*", 0), (std::set<std::string>{"GAME-Z~1.PRG"}));
    // shortens alike and sorts first ('-' < '.'): it gets the next free number
    make_file("game-zeta-two.prg");
    EXPECT_EQ(dos_content("GAME-Z~1.PRG"), "game-zeta.prg");
    EXPECT_EQ(dos_content("GAME-Z~2.PRG"), "game-zeta-two.prg");
}

TEST_F(HostFilesTest, CreateUsesUpperCaseNamesAndCutsExistingFiles) {
    int h = files_create(hf, "hello.p00");
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(files_write(hf, h, "C64File", 7), 7);
    files_close(hf, h);
    EXPECT_EQ(host_content(root / "HELLO.P00"), "C64File");
    EXPECT_FALSE(fs::exists(root / "hello.p00"));

    // The file a create reaches: a new one under the upper-case name, cut as
    // DOS cuts overlong names, or an existing one (also through its alias),
    // emptied in place.
    struct Case {
        const char* existing;  // real file made before, or nullptr
        const char* dos;
        const char* emptied;   // real file that must now be empty
        const char* absent;    // real file that must not have appeared
    };
    const Case cases[] = {
        {nullptr, "VERYLONGNAME.PRGX", "VERYLONG.PRG", "VERYLONGNAME.PRGX"},
        {"Some Long Name.p00", "somelo~1.p00", "Some Long Name.p00", "SOMELO~1.P00"},
        {"lower.prg", "LOWER.PRG", "lower.prg", "LOWER.PRG"},
    };
    for (const Case& c : cases) {
        if (c.existing) make_file(c.existing);
        h = files_create(hf, c.dos);
        ASSERT_NE(h, kNoHandle) << c.dos;
        files_close(hf, h);
        EXPECT_TRUE(fs::exists(root / c.emptied) && fs::file_size(root / c.emptied) == 0) << c.dos;
        EXPECT_FALSE(fs::exists(root / c.absent)) << c.dos;
    }

    fs::create_directory(root / "DIR");
    size_t before = host_entry_count(root);
    for (const char* bad : {"DIR", "A+B.PRG", "A B.PRG", "*.PRG", "A?.PRG", "A.B.C", ".PRG", "", "X.PRG\\",
                            "NOSUCH\\X.PRG", "B:X.PRG", "C:\\NOSUCH\\X.PRG"}) {
        EXPECT_EQ(files_create(hf, bad), kNoHandle) << bad;
    }
    EXPECT_EQ(host_entry_count(root), before);
}

TEST_F(HostFilesTest, ReadOnlyMeansNoWritePermission) {
    make_file("locked.prg");
    make_file("open.prg");
    fs::permissions(root / "locked.prg", fs::perms::owner_read | fs::perms::group_read);

    std::map<std::string, uint8_t> attr;
    for (const HostDirEntry& e : find_all("*.PRG", 0)) attr[e.name] = e.attributes;
    EXPECT_EQ(attr["LOCKED.PRG"] & kAttrReadOnly, kAttrReadOnly);
    EXPECT_EQ(attr["OPEN.PRG"] & kAttrReadOnly, 0);

    EXPECT_EQ(dos_content("LOCKED.PRG"), "locked.prg");
    EXPECT_EQ(files_open(hf, "LOCKED.PRG", OpenMode::write_only), kNoHandle);
    EXPECT_EQ(files_open(hf, "LOCKED.PRG", OpenMode::read_write), kNoHandle);
    EXPECT_EQ(files_create(hf, "LOCKED.PRG"), kNoHandle);
    EXPECT_FALSE(files_delete(hf, "LOCKED.PRG"));
    EXPECT_EQ(host_content(root / "locked.prg"), "locked.prg");

    // A handle open for reading cannot write or cut.
    int h = files_open(hf, "OPEN.PRG", OpenMode::read_only);
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(files_write(hf, h, "x", 1), -1);
    EXPECT_EQ(files_write(hf, h, "", 0), -1);
    files_close(hf, h);
    EXPECT_EQ(host_content(root / "open.prg"), "open.prg");
}

TEST_F(HostFilesTest, ReadWriteSeekAndCut) {
    int h = files_create(hf, "DATA.BIN");
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(files_write(hf, h, "0123456789", 10), 10);
    EXPECT_EQ(files_seek(hf, h, 0, SeekFrom::end), 10);
    EXPECT_EQ(files_seek(hf, h, -2, SeekFrom::end), 8);
    char buf[16] = {};
    EXPECT_EQ(files_read(hf, h, buf, sizeof buf), 2);  // short read at the end
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(files_read(hf, h, buf, sizeof buf), 0);
    EXPECT_EQ(files_seek(hf, h, 4, SeekFrom::start), 4);
    EXPECT_EQ(files_write(hf, h, "", 0), 0);  // cuts at the position
    EXPECT_EQ(files_seek(hf, h, 0, SeekFrom::end), 4);
    EXPECT_EQ(files_seek(hf, h, -1, SeekFrom::current), 3);
    EXPECT_EQ(files_seek(hf, h, -5, SeekFrom::end), -1);
    EXPECT_EQ(files_seek(hf, h, int64_t{1} << 32, SeekFrom::start), -1);
    // Writing past the end fills the gap with zeros, as DOS does.
    EXPECT_EQ(files_seek(hf, h, 6, SeekFrom::start), 6);
    EXPECT_EQ(files_write(hf, h, "Z", 1), 1);
    files_close(hf, h);
    EXPECT_EQ(host_content(root / "DATA.BIN"), std::string("0123\0\0Z", 7));

    // Closed and never-opened handles fail everywhere.
    for (int bad : {h, kNoHandle, kMaxOpenFiles, 12345}) {
        EXPECT_EQ(files_read(hf, bad, buf, 1), -1);
        EXPECT_EQ(files_write(hf, bad, buf, 1), -1);
        EXPECT_EQ(files_seek(hf, bad, 0, SeekFrom::start), -1);
        files_close(hf, bad);
    }
}

TEST_F(HostFilesTest, HandleTableIsBounded) {
    make_file("A.PRG");
    std::vector<int> handles;
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        handles.push_back(files_open(hf, "A.PRG", OpenMode::read_only));
        ASSERT_NE(handles.back(), kNoHandle);
    }
    EXPECT_EQ(std::set<int>(handles.begin(), handles.end()).size(), handles.size());
    EXPECT_EQ(files_open(hf, "A.PRG", OpenMode::read_only), kNoHandle);
    EXPECT_EQ(files_create(hf, "B.PRG"), kNoHandle);
    files_close(hf, handles[5]);
    EXPECT_NE(files_open(hf, "A.PRG", OpenMode::read_only), kNoHandle);
}

TEST_F(HostFilesTest, SearchPatternsFollowDos) {
    for (const char* f : {"GAME.PRG", "GAME1.PRG", "GAMES.D64", "TAPE.CTF", "SNAP.C2F", "GAME.P00",
                          "GAME.P07", "GAME.P0", "GAME.P0X", "README", "A.B"})
        make_file(f);
    fs::create_directory(root / "SUBDIR.EXT");
    fs::create_directory(root / "PLAIN");

    using Set = std::set<std::string>;
    struct Case {
        const char* pattern;
        uint8_t attributes;
        Set expected;
    };
    const Case cases[] = {
        {"*.PRG", 0, {"GAME.PRG", "GAME1.PRG"}},
        {"*.prg", 0, {"GAME.PRG", "GAME1.PRG"}},
        {"GAME?.PRG", 0, {"GAME.PRG", "GAME1.PRG"}},  // "?" matches the padding too
        {"G*1.PRG", 0, {"GAME.PRG", "GAME1.PRG"}},    // after "*" the field is done
        {"*.P0?", 0, {"GAME.P00", "GAME.P07", "GAME.P0", "GAME.P0X"}},
        {"*", 0, {"README"}},                          // no dot: no extension
        {"*.", 0, {"README"}},
        {"README", 0, {"README"}},
        {"*.???", 0, {"GAME.PRG", "GAME1.PRG", "GAMES.D64", "TAPE.CTF", "SNAP.C2F", "GAME.P00",
                      "GAME.P07", "GAME.P0", "GAME.P0X", "README", "A.B"}},
        {"*.*", kAttrDirectory, {".", "..", "GAME.PRG", "GAME1.PRG", "GAMES.D64", "TAPE.CTF", "SNAP.C2F",
                                 "GAME.P00", "GAME.P07", "GAME.P0", "GAME.P0X", "README", "A.B",
                                 "SUBDIR.EXT", "PLAIN"}},
        {"*.EXT", kAttrDirectory, {"SUBDIR.EXT"}},
        {"*.EXT", 0, {}},
        {"C:*.C?F", 0, {"TAPE.CTF", "SNAP.C2F"}},
        {"SUBDIR.EXT\\*.*", kAttrDirectory, {".", ".."}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.pattern, c.attributes), c.expected) << c.pattern;

    // The results carry sizes and attributes.
    std::vector<HostDirEntry> r = find_all("GAME.P00", kAttrAll);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size, 8u);  // its content is its name
    EXPECT_EQ(r[0].attributes, kAttrArchive);
    r = find_all("PLAIN", kAttrDirectory);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].attributes, kAttrDirectory);
    EXPECT_EQ(r[0].size, 0u);

    // Nothing found in a directory that exists is "no more"; a bad drive,
    // directory or pattern is a failure.
    HostDirEntry e;
    EXPECT_EQ(files_find_first(hf, "*.XYZ", kAttrAll, e), FindResult::no_more);
    EXPECT_EQ(files_find_next(hf, e), FindResult::no_more);
    for (const char* bad : {"A:*.???", "D:*.*", "NOSUCH\\*.*", "GAME.PRG\\*.*", "", "C:\\", "A+*.*"})
        EXPECT_EQ(files_find_first(hf, bad, kAttrAll, e), FindResult::failed) << bad;
    // The root has no "." or "..".
    EXPECT_EQ(names("C:\\*.*", kAttrDirectory).count(".."), 0u);
}

TEST_F(HostFilesTest, ChangeDirectoryThroughAliases) {
    fs::create_directories(root / "Long Directory Name" / "inner");
    make_file("Long Directory Name/inner/deep.prg");
    make_file("top.prg");
    const std::string start = cwd();
    ASSERT_FALSE(start.empty());

    ASSERT_TRUE(files_change_directory(hf, "longdi~1"));
    EXPECT_EQ(cwd(), start + "\\LONGDI~1");
    ASSERT_TRUE(files_change_directory(hf, "INNER\\"));
    EXPECT_EQ(cwd(), start + "\\LONGDI~1\\INNER");
    EXPECT_EQ(dos_content("DEEP.PRG"), "Long Directory Name/inner/deep.prg");
    EXPECT_EQ(dos_content("..\\..\\TOP.PRG"), "top.prg");
    EXPECT_EQ(dos_content(("C:\\" + start + "\\TOP.PRG").c_str()), "top.prg");
    EXPECT_EQ(dos_content(("\\" + start + "/longdi~1/inner/deep.prg").c_str()),
              "Long Directory Name/inner/deep.prg");

    ASSERT_TRUE(files_change_directory(hf, "..\\.\\..\\LONGDI~1\\.."));
    EXPECT_EQ(cwd(), start);

    // Failures leave the current directory as it was.
    for (const char* bad : {"NOSUCH", "TOP.PRG", "", "C:", "A:\\", "LONGDI~1\\\\INNER", "*", "TOP.P?G"}) {
        EXPECT_FALSE(files_change_directory(hf, bad)) << bad;
        EXPECT_EQ(cwd(), start);
    }

    ASSERT_TRUE(files_change_directory(hf, ("C:\\" + start + "\\LONGDI~1").c_str()));
    EXPECT_EQ(cwd(), start + "\\LONGDI~1");
    ASSERT_TRUE(files_change_directory(hf, "\\"));
    EXPECT_EQ(cwd(), "");
    EXPECT_FALSE(files_change_directory(hf, ".."));
    EXPECT_EQ(cwd(), "");
    std::string other;
    EXPECT_FALSE(files_current_directory(hf, 0, other));
    EXPECT_FALSE(files_current_directory(hf, 3, other));
}

TEST_F(HostFilesTest, SelectingTheDriveLeavesARemovedCurrentDirectory) {
    fs::create_directories(root / "Outer" / "inner" / "deepest");
    const std::string start = cwd();
    ASSERT_TRUE(files_change_directory(hf, "OUTER\\INNER\\DEEPEST"));
    fs::remove_all(root / "Outer" / "inner");       // by another program
    EXPECT_TRUE(names("*.*", kAttrDirectory).empty());  // nothing lists, not even ".."
    HostFreeSpace space;
    EXPECT_TRUE(files_free_space(hf, kDriveC, space));  // the drive is still there
    ASSERT_TRUE(files_select_drive(hf, kDriveC));
    EXPECT_EQ(cwd(), start + "\\OUTER");
    EXPECT_EQ(names("*.*", kAttrDirectory), (std::set<std::string>{".", ".."}));
    ASSERT_TRUE(files_select_drive(hf, kDriveC));   // an existing directory stays
    EXPECT_EQ(cwd(), start + "\\OUTER");
}

TEST_F(HostFilesTest, PathsBeyondTheLimitFail) {
    // A directory name of 1 to 10 characters.
    auto name_of_length = [](size_t len, char c) {
        return len <= 8 ? std::string(len, c) : std::string(len - 2, c) + "." + c;
    };
    // Nest directories until one more name of `room` - 1 characters makes
    // "C:\...\" exactly 67 bytes long, and one of `room` characters too long.
    std::string dos = cwd();
    fs::path host = root;
    while (kMaxDirBytes - dos.size() > 10) {
        host /= "DDDDDDDD";
        dos += "\\DDDDDDDD";
    }
    const size_t room = kMaxDirBytes - dos.size();
    if (room < 2) GTEST_SKIP() << "temporary directory too deep";
    const std::string fits = name_of_length(room - 1, 'E'), too_long = name_of_length(room, 'F');
    fs::create_directories(host / fits);
    fs::create_directories(host / too_long);
    make_file((fs::relative(host, root) / fits / "X.PRG").string());

    ASSERT_TRUE(files_change_directory(hf, ("C:\\" + dos).c_str()));
    ASSERT_TRUE(files_change_directory(hf, fits.c_str()));
    EXPECT_EQ(("C:\\" + cwd() + "\\").size(), kMaxPathBytes);
    ASSERT_TRUE(files_change_directory(hf, ".."));
    EXPECT_FALSE(files_change_directory(hf, too_long.c_str()));
    EXPECT_EQ(cwd(), dos);
    HostDirEntry e;
    EXPECT_EQ(files_find_first(hf, (too_long + "\\*.*").c_str(), kAttrAll, e), FindResult::failed);
    EXPECT_EQ(files_find_first(hf, (fits + "\\*.*").c_str(), kAttrAll, e), FindResult::found);

    // A file path may add one name to the deepest directory.
    std::string file_path = "C:\\" + dos + "\\" + fits + "\\X.PRG";
    EXPECT_GT(file_path.size(), kMaxPathBytes);
    EXPECT_EQ(dos_content(file_path.c_str()), (fs::relative(host, root) / fits / "X.PRG").string());
    // A path argument over 67 bytes fails as a directory change, even one
    // that would lead somewhere short.
    std::string detour = ".";
    while (detour.size() <= kMaxPathBytes) detour += "\\.";
    EXPECT_FALSE(files_change_directory(hf, detour.c_str()));
    EXPECT_TRUE(files_change_directory(hf, ".\\."));
}

TEST_F(HostFilesTest, StartDirectoryAndItsLimit) {
    fs::create_directories(root / "A Long Start Directory");
    HostFiles other;
    ASSERT_TRUE(files_init(other, (root / "A Long Start Directory").c_str()));
    std::string dir;
    ASSERT_TRUE(files_current_directory(other, kDriveC, dir));
    EXPECT_EQ(dir, cwd() + "\\ALONGS~1");

    // Too deep to show: the deepest ancestor that fits.
    fs::path deep = root;
    for (int i = 0; i < 8; ++i) deep /= "DDDDDDDD";
    fs::create_directories(deep);
    EXPECT_FALSE(files_init(other, deep.c_str()));
    ASSERT_TRUE(files_current_directory(other, kDriveC, dir));
    EXPECT_LE(dir.size(), kMaxDirBytes);
    EXPECT_GT(dir.size() + 9, kMaxDirBytes);
    EXPECT_EQ(dir.rfind(cwd(), 0), 0u);
}

TEST_F(HostFilesTest, DeleteByAlias) {
    make_file("a long file.prg");
    fs::create_directory(root / "DIR");
    EXPECT_TRUE(files_delete(hf, "alongf~1.prg"));
    EXPECT_FALSE(fs::exists(root / "a long file.prg"));
    EXPECT_FALSE(files_delete(hf, "ALONGF~1.PRG"));
    EXPECT_FALSE(files_delete(hf, "DIR"));
    EXPECT_TRUE(fs::exists(root / "DIR"));
    EXPECT_FALSE(files_delete(hf, "*.PRG"));
}

TEST_F(HostFilesTest, DrivesAndFreeSpace) {
    EXPECT_EQ(files_current_drive(hf), kDriveC);
    EXPECT_EQ(files_drive_count(hf), 3);
    EXPECT_TRUE(files_select_drive(hf, kDriveC));
    for (int d : {0, 1, 3, 25, -1}) {
        EXPECT_FALSE(files_select_drive(hf, d)) << d;
        EXPECT_EQ(files_current_drive(hf), kDriveC);
        HostFreeSpace fs_out;
        EXPECT_FALSE(files_free_space(hf, d, fs_out)) << d;
        bool removable;
        EXPECT_FALSE(files_drive_removable(hf, d, removable)) << d;
        EXPECT_EQ(files_drive_owner(hf, d), -1) << d;
    }
    bool removable = true;
    EXPECT_TRUE(files_drive_removable(hf, kDriveC, removable));
    EXPECT_FALSE(removable);
    EXPECT_EQ(files_drive_owner(hf, kDriveC), kDriveC);

    // DOS units of the free space of the directory's file system.
    HostFreeSpace space;
    ASSERT_TRUE(files_free_space(hf, kDriveC, space));
    struct statvfs vfs;
    ASSERT_EQ(statvfs(root.c_str(), &vfs), 0);
    const uint64_t free_bytes = uint64_t{vfs.f_bavail} * vfs.f_frsize;
    const uint64_t cluster = uint64_t{space.sectors_per_cluster} * space.bytes_per_sector;
    EXPECT_EQ(space.bytes_per_sector, 512);
    EXPECT_TRUE(space.sectors_per_cluster >= 1 && space.sectors_per_cluster <= 64 &&
                (space.sectors_per_cluster & (space.sectors_per_cluster - 1)) == 0);
    EXPECT_LE(cluster * space.free_clusters, free_bytes);
    if (space.free_clusters < 0xFFFF) {
        // Free space is not under-reported (it may shrink while the test runs).
        EXPECT_LT(free_bytes - cluster * space.free_clusters, cluster + (64u << 20));
    } else {
        EXPECT_EQ(space.sectors_per_cluster, 64);
    }
}

TEST_F(HostFilesTest, PaddedRomNamesOpenCaseInsensitively) {
    char plain[13];
    struct Case {
        const char* padded;
        const char* plain;
    };
    for (const Case& c : {Case{"BASIC .ROM", "BASIC.ROM"}, Case{"KERNAL.ROM", "KERNAL.ROM"},
                          Case{"C1_LO .ROM", "C1_LO.ROM"}, Case{"A       .B  ", "A.B"},
                          Case{"NOEXT   .   ", "NOEXT"}}) {
        files_plain_name(c.padded, plain);
        EXPECT_STREQ(plain, c.plain) << c.padded;
    }
    make_file("basic.rom");
    make_file("C1_lo.Rom");
    EXPECT_EQ(dos_content("BASIC.ROM"), "basic.rom");
    for (const char* padded : {"BASIC .ROM", "C1_LO .ROM"}) {
        int h = files_open_padded(hf, padded, OpenMode::read_only);
        ASSERT_NE(h, kNoHandle) << padded;
        files_close(hf, h);
    }
    EXPECT_EQ(files_open_padded(hf, "KERNAL.ROM", OpenMode::read_only), kNoHandle);
}

TEST_F(HostFilesTest, SpecialFilesAreInvisibleAndNeverBlock) {
    ASSERT_EQ(mkfifo((root / "PIPE.PRG").c_str(), 0666), 0);
    fs::create_symlink(root / "missing", root / "BROKEN.PRG");
    make_file("real.prg");
    fs::create_symlink(root / "real.prg", root / "LINK.PRG");
    EXPECT_EQ(names("*.*", kAttrHidden | kAttrSystem), (std::set<std::string>{"REAL.PRG", "LINK.PRG"}));
    EXPECT_EQ(files_open(hf, "PIPE.PRG", OpenMode::read_only), kNoHandle);
    EXPECT_EQ(dos_content("LINK.PRG"), "real.prg");
}

// Listings that read the same names still see what became of them: a file
// replaced by a directory of its name, and a link whose target changes kind.
TEST_F(HostFilesTest, AListingSeesAnEntryThatChangedKind) {
    make_file("thing");
    make_file("target");
    fs::create_symlink(root / "target", root / "link");
    EXPECT_EQ(dos_content("THING"), "thing");
    fs::remove(root / "thing");
    fs::create_directory(root / "thing");
    fs::remove(root / "target");
    fs::create_directory(root / "target");
    const std::vector<HostDirEntry> found = find_all("*", kAttrDirectory);
    ASSERT_EQ(found.size(), 5u);  // ".", "..", LINK, TARGET, THING
    for (const HostDirEntry& e : found) EXPECT_TRUE(e.attributes & kAttrDirectory) << e.name;
    EXPECT_EQ(dos_content("THING"), "<none>");
    EXPECT_TRUE(files_change_directory(hf, "LINK"));
}

// An open right after a search resolves the name in the directory as it is
// then: names gone (wherever the host lists them), renamed or newly taking a
// plain 8.3 name are seen by the next search and open.
TEST_F(HostFilesTest, AnOpenAfterASearchSeesTheDirectoryAsItIsNow) {
    const std::vector<std::string> files = {"one.prg", "two.prg", "three.prg", "four.prg"};
    for (const std::string& f : files) make_file(f);
    EXPECT_EQ(names("*.*", 0).size(), files.size());
    fs::rename(root / "one.prg", root / "uno.prg");
    EXPECT_EQ(dos_content("ONE.PRG"), "<none>");
    EXPECT_EQ(dos_content("UNO.PRG"), "one.prg");
    std::set<std::string> left = names("*.*", 0);
    for (const char* f : {"uno.prg", "two.prg", "three.prg", "four.prg"}) {
        const std::string name = f;
        fs::remove(root / name);
        std::string alias = name.substr(0, name.find('.'));
        for (char& c : alias) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        alias += ".PRG";
        left.erase(alias);
        EXPECT_EQ(dos_content(alias.c_str()), "<none>") << f;
        EXPECT_EQ(names("*.*", 0), left) << f;
    }
    make_file("game.prg");
    EXPECT_EQ(names("*.*", 0), (std::set<std::string>{"GAME.PRG"}));
    EXPECT_EQ(dos_content("GAME.PRG"), "game.prg");
    make_file("GAME.PRG");  // sorts first: takes the plain name
    EXPECT_EQ(dos_content("GAME.PRG"), "GAME.PRG");
    EXPECT_EQ(dos_content("GAME~1.PRG"), "game.prg");
    // A plain name freed by a removal goes to the name of the other case,
    // wherever the host lists the removed one (several directories and
    // both creation orders, so that some list it last).
    for (int k = 0; k < 8; ++k) {
        const std::string dir = "case" + std::to_string(k), plain = "FILE" + std::to_string(k) + ".PRG";
        const std::string lower = "file" + std::to_string(k) + ".prg";
        make_file(dir + "/" + (k % 2 ? plain : lower));
        make_file(dir + "/" + (k % 2 ? lower : plain));
        const std::string dos = "CASE" + std::to_string(k) + "\\" + plain;
        EXPECT_EQ(dos_content(dos.c_str()), dir + "/" + plain);
        fs::remove(root / dir / plain);
        EXPECT_EQ(dos_content(dos.c_str()), dir + "/" + lower);
    }
}

// A result of the last search opens by its place in it: the file listed
// under each alias (long host names too, and in the directory searched
// rather than the current one), with the refusals of an open by name.
TEST_F(HostFilesTest, AResultOfTheLastSearchOpensAsItsNameWould) {
    make_file("game one.p00");
    make_file("game two.p00");
    make_file("plain.prg");
    make_file("locked.s00");
    make_file("sub dir/inner.prg");
    fs::permissions(root / "locked.s00", fs::perms::owner_read | fs::perms::group_read);
    const std::vector<HostDirEntry> found = find_all("*.*", kAttrDirectory);
    ASSERT_EQ(found.size(), 7u);  // ".", "..", four files, one directory
    std::map<std::string, std::string> by_alias;
    for (size_t i = 0; i < found.size(); ++i)
        by_alias[found[i].name] = handle_content(files_open_found(hf, i, OpenMode::read_only));
    const std::vector<std::string> aliases = files_alias_names({"game one.p00", "game two.p00", "sub dir"});
    EXPECT_EQ(by_alias, (std::map<std::string, std::string>{{".", "<none>"},
                                                            {"..", "<none>"},
                                                            {aliases[0], "game one.p00"},
                                                            {aliases[1], "game two.p00"},
                                                            {"PLAIN.PRG", "plain.prg"},
                                                            {"LOCKED.S00", "locked.s00"},
                                                            {aliases[2], "<none>"}}));
    EXPECT_EQ(files_open_found(hf, found.size(), OpenMode::read_only), kNoHandle);

    // Writing: refused for a read-only file with its cause, as by name.
    size_t locked = 0, plain = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (!std::strcmp(found[i].name, "LOCKED.S00")) locked = i;
        if (!std::strcmp(found[i].name, "PLAIN.PRG")) plain = i;
    }
    EXPECT_EQ(files_open_found(hf, locked, OpenMode::read_write), kNoHandle);
    EXPECT_EQ(files_last_error(hf), HostError::read_only);
    const int w = files_open_found(hf, plain, OpenMode::write_only);
    ASSERT_NE(w, kNoHandle);
    EXPECT_EQ(files_write(hf, w, "new", 3), 3);
    files_close(hf, w);
    EXPECT_EQ(host_content(root / "plain.prg"), "newin.prg");  // opened in place, not cut
    // An injected open failure stops it with its cause.
    hf.faults.open_errno = ENOSPC;
    EXPECT_EQ(files_open_found(hf, plain, OpenMode::read_only), kNoHandle);
    EXPECT_EQ(files_last_error(hf), HostError::disk_full);
    hf.faults.open_errno = 0;
    // A file gone since the listing does not open.
    fs::remove(root / "plain.prg");
    EXPECT_EQ(files_open_found(hf, plain, OpenMode::read_only), kNoHandle);

    // The directory searched, not the current one: a search of another
    // directory, and a current directory changed since the search.
    const std::string pattern = aliases[2] + "\\*.PRG";
    ASSERT_EQ(find_all(pattern.c_str(), 0).size(), 1u);
    EXPECT_EQ(handle_content(files_open_found(hf, 0, OpenMode::read_only)), "sub dir/inner.prg");
    ASSERT_EQ(find_all("*.S00", 0).size(), 1u);
    ASSERT_TRUE(files_change_directory(hf, aliases[2].c_str()));
    EXPECT_EQ(handle_content(files_open_found(hf, 0, OpenMode::read_only)), "locked.s00");
}

// A file written under a temporary name: invisible to searches, opens and
// the alias numbering until it is committed, then under its final name only.
TEST_F(HostFilesTest, TemporaryFilesShowOnlyOnceCommitted) {
    const int h = files_create_temporary(hf, "NEW.P00");
    ASSERT_NE(h, kNoHandle);
    EXPECT_EQ(files_write(hf, h, "data", 4), 4);
    ASSERT_EQ(host_entry_count(root), 1u);  // the temporary file, on the host only
    const std::string temp = fs::directory_iterator(root)->path().filename().string();
    const uint8_t files_and_hidden = kAttrAll & ~kAttrDirectory;
    EXPECT_TRUE(names("*.*", files_and_hidden).empty());
    EXPECT_EQ(dos_content(files_alias_names({temp})[0].c_str()), "<none>");
    // A long name created meanwhile gets the alias it would get without it.
    make_file("a long name.prg");
    EXPECT_EQ(names("*.*", files_and_hidden), (std::set<std::string>{"ALONGN~1.PRG"}));
    EXPECT_EQ(dos_content("NEW.P00"), "<none>");

    ASSERT_EQ(files_commit(hf, h, "NEW.P00", false), HostError::none);
    EXPECT_EQ(host_content(root / "NEW.P00"), "data");
    EXPECT_EQ(host_entry_count(root), 2u);
    EXPECT_EQ(files_read(hf, h, nullptr, 0), -1);  // the handle is closed

    // Closing a temporary file without committing it removes it.
    const int dropped = files_create_temporary(hf, "GONE.P00");
    ASSERT_NE(dropped, kNoHandle);
    EXPECT_EQ(files_write(hf, dropped, "x", 1), 1);
    files_close(hf, dropped);
    EXPECT_EQ(host_entry_count(root), 2u);
}

TEST_F(HostFilesTest, CommitOntoAnExistingName) {
    make_file("old.p00");
    make_file("locked.p00");
    fs::permissions(root / "locked.p00", fs::perms::owner_read);
    // Without replace the temporary file stays for another name.
    int h = files_create_temporary(hf, "OLD.P00");
    ASSERT_NE(h, kNoHandle);
    files_write(hf, h, "new", 3);
    EXPECT_EQ(files_commit(hf, h, "OLD.P00", false), HostError::exists);
    EXPECT_EQ(host_content(root / "old.p00"), "old.p00");
    ASSERT_EQ(files_commit(hf, h, "OLD.P01", false), HostError::none);
    EXPECT_EQ(host_content(root / "OLD.P01"), "new");
    // With replace the real file of that alias takes the content.
    h = files_create_temporary(hf, "OLD.P00");
    files_write(hf, h, "replaced", 8);
    ASSERT_EQ(files_commit(hf, h, "OLD.P00", true), HostError::none);
    EXPECT_EQ(host_content(root / "old.p00"), "replaced");
    EXPECT_FALSE(fs::exists(root / "OLD.P00") && !fs::equivalent(root / "OLD.P00", root / "old.p00"));
    // A read-only file is not replaced; the temporary file goes.
    h = files_create_temporary(hf, "LOCKED.P00");
    files_write(hf, h, "new", 3);
    EXPECT_EQ(files_commit(hf, h, "LOCKED.P00", true), HostError::read_only);
    EXPECT_EQ(host_content(root / "locked.p00"), "locked.p00");
    EXPECT_EQ(host_entry_count(root), 3u);
}

// Injected failures: what the caller learns and what is left on the disk.
TEST_F(HostFilesTest, InjectedWriteFailuresAreReportedByCause) {
    const struct {
        int error;
        HostError expected;
    } cases[] = {
        {ENOSPC, HostError::disk_full}, {EDQUOT, HostError::disk_full}, {EROFS, HostError::read_only},
        {EACCES, HostError::read_only}, {EPERM, HostError::read_only},  {EIO, HostError::io},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // A write that fails part-way: the bytes before the failure count.
        hf.faults = HostFaults{};
        hf.faults.write_budget = 3;
        hf.faults.write_errno = c.error;
        int h = files_create_temporary(hf, "FULL.P00");
        ASSERT_NE(h, kNoHandle);
        EXPECT_EQ(files_error(hf, h), HostError::none);
        EXPECT_EQ(files_write(hf, h, "12345", 5), 3);
        EXPECT_EQ(files_write(hf, h, "6", 1), -1);
        EXPECT_EQ(files_last_error(hf), c.expected);
        EXPECT_EQ(files_error(hf, h), c.expected);
        EXPECT_EQ(files_commit(hf, h, "FULL.P00", false), c.expected);
        EXPECT_EQ(host_entry_count(root), 0u);
        // A failure that shows only when the data go out.
        hf.faults = HostFaults{};
        hf.faults.sync_errno = c.error;
        h = files_create_temporary(hf, "LATE.P00");
        EXPECT_EQ(files_write(hf, h, "12345", 5), 5);
        EXPECT_EQ(files_commit(hf, h, "LATE.P00", false), c.expected);
        EXPECT_EQ(host_entry_count(root), 0u);
        // A file that cannot be made at all.
        hf.faults = HostFaults{};
        hf.faults.create_errno = c.error;
        EXPECT_EQ(files_create_temporary(hf, "NONE.P00"), kNoHandle);
        EXPECT_EQ(files_create(hf, "NONE.P00"), kNoHandle);
        EXPECT_EQ(files_last_error(hf), c.expected);
    }
    // A directory without write permission is read-only.
    hf.faults = HostFaults{};
    fs::create_directory(root / "ro");
    fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(files_create_temporary(hf, "RO\\NEW.P00"), kNoHandle);
    EXPECT_EQ(files_last_error(hf), HostError::read_only);
}

// A real full disk: a tiny tmpfs, which needs the right to mount one.
TEST_F(HostFilesTest, ARealFullDiskIsReportedAndLeavesNothing) {
    const fs::path mnt = root / "small";
    fs::create_directory(mnt);
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=16k tmpfs '" + mnt.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs root and the right to mount a tmpfs";
    ASSERT_TRUE(files_change_directory(hf, "SMALL"));
    const int h = files_create_temporary(hf, "BIG.P00");
    ASSERT_NE(h, kNoHandle);
    const std::string block(4096, 'x');
    int32_t n = 0;
    for (int i = 0; i < 16 && n >= 0; ++i) n = files_write(hf, h, block.data(), 4096);
    EXPECT_EQ(files_error(hf, h), HostError::disk_full);
    EXPECT_EQ(files_commit(hf, h, "BIG.P00", false), HostError::disk_full);
    EXPECT_EQ(host_entry_count(mnt), 0u);
    files_close_all(hf);
    std::system(("umount '" + mnt.string() + "'").c_str());
}

}  // namespace
