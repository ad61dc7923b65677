// D64 images: layout of what the DOS writes, reading what others wrote, the
// disk commands and the block commands. Files our DOS saves are read back by
// cbmconvert and listed by cc1541; images cc1541 makes are read by our DOS.
#include <sys/stat.h>

#include <algorithm>

#include "drive_fixture.h"
#include "listing.h"

namespace drive_test {
namespace {

// Fixture for tests that compare what the bus reports with the bytes in the host file. image()
// reads DISK.D64 again on each call, so a copy taken before a command does not show that command's
// writes.
struct D64Test : DriveTest {
    Bytes image() { return dir.read("DISK.D64"); }
    // The pointer goes into the caller's buffer, so img must be a named variable that outlives it;
    // a temporary from image() would leave it dangling. Tracks count from 1, sectors from 0.
    const uint8_t* sector(const Bytes& img, int t, int s) { return img.data() + d64_offset(t, s); }
    std::string listing_text() {
        std::string out;
        for (const ListingLine& l : list(bus)) out += std::to_string(l.number) + " " + l.text + "\n";
        return out;
    }
    // The listing's last line is the footer, whose line number is the free block count. This goes
    // through the bus, so it tests the DOS's own count and not a sum over the image.
    uint16_t blocks_free() { return list(bus).back().number; }
    void need(const char* tool) {
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh --test installs it)";
    }
    // cbmconvert's native extraction of the image into a fresh directory;
    // the extracted files' contents by name.
    std::vector<std::pair<std::string, Bytes>> extract(const std::string& image_file) {
        // Cleared before use, because files left by an earlier extraction would be counted among
        // the results.
        const std::filesystem::path out = dir.path / "extracted";
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::string log;
        // cbmconvert writes into its working directory, hence the cd; the image is therefore given
        // by its full path in the test directory.
        EXPECT_TRUE(run_tool("cd '" + out.string() + "' && cbmconvert -N -d '" + dir.file(image_file) + "'", &log))
            << log;
        std::vector<std::pair<std::string, Bytes>> files;
        for (const auto& e : std::filesystem::directory_iterator(out)) {
            std::ifstream f(e.path(), std::ios::binary);
            files.emplace_back(e.path().filename().string(),
                               Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
        }
        // directory_iterator promises no order. Sorting by name lets callers index the result, as
        // in extracted[0] for AAA and extracted[1] for CCC.
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string cc1541_listing(const std::string& image_file) {
        // cc1541 rewrites the image it lists: list a copy.
        std::filesystem::copy_file(dir.file(image_file), dir.file("LISTCOPY.D64"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::string out;
        EXPECT_TRUE(run_tool("cc1541 '" + dir.file("LISTCOPY.D64") + "'", &out)) << out;
        return out;
    }
};

// The BAM a format writes, byte for byte as the layout states it.
TEST_F(D64Test, FormatWritesTheBlankBamAndAnEmptyDirectory) {
    attach_formatted();
    const Bytes img = image();
    const uint8_t* bam = sector(img, 18, 0);
    // Link to the first directory sector 18/1, the DOS version 'A', and a zero byte. Four bytes
    // for each of the 35 tracks follow.
    Bytes expected = {0x12, 0x01, 0x41, 0x00};
    // A track's entry is its free count, then a bitmap with sector 0 in the lowest bit and 1
    // meaning free. Track 1: $15 = 21 sectors, and FF FF 1F has 8 + 8 + 5 = 21 bits set.
    for (int t = 1; t <= 35; ++t) {
        if (t <= 17) expected.insert(expected.end(), {0x15, 0xFF, 0xFF, 0x1F});
        else if (t == 18) expected.insert(expected.end(), {0x11, 0xFC, 0xFF, 0x07});
        else if (t <= 24) expected.insert(expected.end(), {0x13, 0xFF, 0xFF, 0x07});
        else if (t <= 30) expected.insert(expected.end(), {0x12, 0xFF, 0xFF, 0x03});
        else expected.insert(expected.end(), {0x11, 0xFF, 0xFF, 0x01});
    }
    for (char c : std::string("TEST DISK")) expected.push_back(static_cast<uint8_t>(c));
    // The name field starts at 4 + 35 * 4 = $90 and is filled with $A0 up to $A0, so nine letters
    // are followed by seven fill bytes.
    expected.resize(0xA0, 0xA0);
    // These eleven bytes cover $A0 to $AA: the ID is at $A2 and the DOS type "2A" at $A5. The rest
    // of the sector is zero.
    expected.insert(expected.end(), {0xA0, 0xA0, 'A', 'B', 0xA0, '2', 'A', 0xA0, 0xA0, 0xA0, 0xA0});
    expected.resize(256, 0);
    EXPECT_EQ(Bytes(bam, bam + 256), expected);
    const uint8_t* dir1 = sector(img, 18, 1);
    // Link track 0 marks the last sector of a chain. The remaining 254 bytes are zero, so none of
    // the eight entries has a file type.
    EXPECT_EQ(dir1[0], 0);
    EXPECT_EQ(dir1[1], 0xFF);
    EXPECT_TRUE(std::all_of(dir1 + 2, dir1 + 256, [](uint8_t b) { return b == 0; }));

    const std::vector<ListingLine> lines = list(bus);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "\x12\"TEST DISK       \" AB 2A");
    // Track 18 does not count as free: 17 * 21 + 6 * 19 + 6 * 18 + 5 * 17 = 664.
    EXPECT_EQ(lines[1].number, 664);
    EXPECT_EQ(lines[1].text, kFooterText);
}

TEST_F(D64Test, A255ByteFileTakesTwoSectors) {
    attach_formatted();
    // A sector carries 254 data bytes after its two link bytes, so 255 is the smallest size that
    // needs a second sector.
    const Bytes data = program(0x1001, 253);  // 255 bytes with the address
    ASSERT_EQ(bus.save("DATA", data), 0);
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    const Bytes img = image();
    const uint8_t* entry = sector(img, 18, 1);
    EXPECT_EQ(entry[2], 0x82);  // closed PRG
    // Bytes 3 and 4 of an entry are the track and sector where the file's chain begins, here 1/0.
    EXPECT_EQ(entry[3], 1);
    EXPECT_EQ(entry[4], 0);
    EXPECT_EQ(Bytes(entry + 5, entry + 21), Bytes({'D', 'A', 'T', 'A', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                                                   0xA0, 0xA0, 0xA0, 0xA0, 0xA0}));
    // The block count is stored low byte first. The shift binds tighter than the |, so no
    // parentheses are needed.
    EXPECT_EQ(entry[30] | entry[31] << 8, 2);
    const uint8_t* first = sector(img, 1, 0);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(Bytes(first + 2, first + 256), Bytes(data.begin(), data.begin() + 254));
    const uint8_t* second = sector(img, 1, 1);
    EXPECT_EQ(second[0], 0);
    // In the last sector the second link byte is the index of the last used byte. Data starts at
    // index 2, so a value of 2 means one byte, which is data[254].
    EXPECT_EQ(second[1], 2);
    EXPECT_EQ(second[2], data[254]);
    EXPECT_EQ(blocks_free(), 662);
    EXPECT_EQ(bus.load("DATA"), data);
}

TEST_F(D64Test, SavedFilesReadBackByPeerTools) {
    need("cbmconvert");
    need("cc1541");
    attach_formatted();
    // Sizes on both sides of the sector boundaries: 254 and 508 fill their last sector exactly and
    // must not gain an empty one, while 255 spills one byte. BIG needs 300 blocks, more than one
    // byte of the block count can hold.
    const std::vector<std::pair<std::string, size_t>> files = {
        {"ONE", 1}, {"SECTOR", 254}, {"SECTOR+1", 255}, {"TWO SECTORS", 508}, {"BIG", 300 * 254 - 3}};
    std::vector<Bytes> contents;
    for (size_t i = 0; i < files.size(); ++i) {
        Bytes b;
        // Adding i starts the files with different bytes, so a sector taken from the wrong file
        // shows up in the comparison.
        for (size_t k = 0; k < files[i].second; ++k) b.push_back(static_cast<uint8_t>(k * 31 + i));
        ASSERT_EQ(bus.save(files[i].first, b), 0) << files[i].first;
        contents.push_back(b);
    }
    // Detached first, so that the outside tools open an image no drive is holding.
    drive_detach_image(m, 0);
    const auto extracted = extract("DISK.D64");
    ASSERT_EQ(extracted.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        bool found = false;
        // Matched by contents and not by name, so the test does not depend on how cbmconvert
        // spells the extracted file names.
        for (const auto& [name, bytes] : extracted) found = found || bytes == contents[i];
        EXPECT_TRUE(found) << files[i].first << " not extracted byte for byte";
    }
    const std::string cc = cc1541_listing("DISK.D64");
    EXPECT_NE(cc.find("\"test disk       \" ab"), std::string::npos) << cc;
    EXPECT_EQ(parse_cc1541_listing(cc), std::vector<PeerEntry>({{1, "one", "prg"},
                                                                {1, "sector", "prg"},
                                                                {2, "sector+1", "prg"},
                                                                {2, "two sectors", "prg"},
                                                                {300, "big", "prg"}}))
        << cc;
    EXPECT_NE(cc.find("358 blocks free."), std::string::npos) << cc;  // 664 - 1 - 1 - 2 - 2 - 300
}

// Files written on data channels with a mode and no type, or the mode
// before the type: cc1541 lists each with its type, cbmconvert extracts it.
TEST_F(D64Test, FilesWrittenByModeAreReadByPeerTools) {
    need("cbmconvert");
    need("cc1541");
    attach_formatted();
    const char* names[] = {"0:NOTES,W", "CODE,W,P", "EXTRA,W,U"};
    std::vector<Bytes> contents;
    for (int i = 0; i < 3; ++i) {
        contents.push_back(program(0x1001, 300 + 10 * i, static_cast<uint8_t>(i)));
        EXPECT_EQ(bus.open(2, names[i]), 0) << names[i];
        EXPECT_EQ(bus.write(2, contents.back()), 0) << names[i];
        EXPECT_EQ(bus.close(2), 0) << names[i];
        EXPECT_EQ(bus.status(), "00, OK,00,00") << names[i];
    }
    drive_detach_image(m, 0);
    EXPECT_EQ(parse_cc1541_listing(cc1541_listing("DISK.D64")),
              std::vector<PeerEntry>({{2, "notes", "seq"}, {2, "code", "prg"}, {2, "extra", "usr"}}));
    const auto extracted = extract("DISK.D64");
    ASSERT_EQ(extracted.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        bool found = false;
        for (const auto& [name, bytes] : extracted) found = found || bytes == contents[i];
        EXPECT_TRUE(found) << names[i] << " not extracted byte for byte";
    }
}

TEST_F(D64Test, ImagesMadeByCc1541AreReadByOurDos) {
    need("cc1541");
    // Enough files for a directory of several sectors, so that its chain
    // follows cc1541's sector order.
    std::string args;
    std::vector<Bytes> contents;
    for (int i = 0; i < 20; ++i) {
        Bytes b;
        // Sizes run from 100 to 100 + 19 * 97 = 1943 bytes, which gives chains of one to eight
        // sectors.
        for (int k = 0; k < 100 + i * 97; ++k) b.push_back(static_cast<uint8_t>(k ^ i));
        dir.write("f" + std::to_string(i) + ".bin", b);
        contents.push_back(b);
        args += " -f file" + std::to_string(i) + " -w '" + dir.file("f" + std::to_string(i) + ".bin") + "'";
    }
    // The same 197 bytes as file1, stored as a sequential file: one block, as the listing check
    // below expects. It is the 21st entry; with eight entries to a sector the directory needs
    // three sectors.
    args += " -T SEQ -f notes -w '" + dir.file("f1.bin") + "'";
    std::string out;
    ASSERT_TRUE(run_tool("cc1541 -n 'peer disk' -i 'xy 2a'" + args + " '" + dir.file("PEER.D64") + "'", &out)) << out;
    ASSERT_TRUE(drive_attach_image(m, 0, "PEER.D64"));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(bus.load("FILE" + std::to_string(i)), contents[i]) << "file " << i;
    const std::vector<ListingLine> lines = list(bus);
    // Header, 21 entries and footer. NOTES was added last and is therefore at index 21.
    ASSERT_EQ(lines.size(), 23u);
    // The first 25 characters: reverse-on, a quote, 16 of name, a quote, a space, two of ID, a
    // space and "2A".
    EXPECT_EQ(lines[0].text.substr(0, 25), "\x12\"PEER DISK       \" XY 2A");
    EXPECT_EQ(lines[21].text, entry_text(1, "NOTES", "SEQ"));
    // Our next file goes into cc1541's directory chain, and cc1541 lists it.
    ASSERT_EQ(bus.save("OURS", program(0x2000, 10)), 0);
    drive_detach_image(m, 0);
    const std::vector<PeerEntry> peer = parse_cc1541_listing(cc1541_listing("PEER.D64"));
    // The 21 old entries plus ours. file19 must still be at its place, which shows that the new
    // entry was appended without disturbing the chain.
    ASSERT_EQ(peer.size(), 22u);
    EXPECT_EQ(peer[19].name, "file19");
    EXPECT_EQ(peer.back(), (PeerEntry{1, "ours", "prg"}));
}

TEST_F(D64Test, SavingOverAnExistingName) {
    attach_formatted();
    ASSERT_EQ(bus.save("GAME", program(0x1001, 10)), 0);
    EXPECT_EQ(bus.save("GAME", program(0x1001, 20)), kTiaStatusError);
    EXPECT_EQ(bus.status(), "63, FILE EXISTS,00,00");
    EXPECT_EQ(bus.save("@0:GAME", program(0x1001, 20)), kTiaStatusError);
    EXPECT_EQ(bus.status(), "75, CMD NOT SUPPORTED,00,00");
    // A pattern that matches an existing file is refused as if that file had been named; NEW?
    // matches nothing and is refused for the wildcard itself.
    EXPECT_EQ(bus.save("G*", program(0x1001, 20)), kTiaStatusError);
    EXPECT_EQ(bus.status(), "63, FILE EXISTS,00,00");
    EXPECT_EQ(bus.save("NEW?", program(0x1001, 20)), kTiaStatusError);
    EXPECT_EQ(bus.status(), "33, SYNTAX ERROR,00,00");
    // None of the four refused saves may have touched the first file, so its ten-byte version must
    // still load.
    EXPECT_EQ(bus.load("GAME"), program(0x1001, 10));
}

TEST_F(D64Test, ListingFlagsUnclosedAndLockedFiles) {
    need("cc1541");
    dir.write("x.bin", Bytes(300, 7));
    std::string out;
    // The -P and -O options apply to the file named after them, so their position in the command
    // line decides which file is locked and which is left open. Each file is 300 bytes = 254 + 46,
    // hence two blocks.
    ASSERT_TRUE(run_tool("cc1541 -f plain -w '" + dir.file("x.bin") + "' -P -f locked -w '" + dir.file("x.bin") +
                             "' -O -f open -w '" + dir.file("x.bin") + "' '" + dir.file("FLAGS.D64") + "'",
                         &out))
        << out;
    ASSERT_TRUE(drive_attach_image(m, 0, "FLAGS.D64"));
    const std::vector<ListingLine> lines = list(bus);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].text, entry_text(2, "PLAIN", "PRG"));
    // The lock sign '<' stands behind the type, the sign '*' of an unclosed file in front of it.
    EXPECT_EQ(lines[2].text, entry_text(2, "LOCKED", "PRG", ' ', '<'));
    EXPECT_EQ(lines[3].text, entry_text(2, "OPEN", "PRG", '*'));
    EXPECT_EQ(lines[1].number, 2);
}

TEST_F(D64Test, ListingFiltersByPatternAndType) {
    attach_formatted();
    bus.save("APPLE", program(0x1001, 5));
    bus.save("AVOCADO,S", bytes_of("seq data"));
    bus.save("BANANA,S", bytes_of("seq data"));
    auto names = [&](const std::string& request) {
        std::vector<std::string> out;
        const std::vector<ListingLine> lines = list(bus, request);
        // Skips the header and the footer. Written as i + 1 < size because size() - 1 would wrap
        // around for an empty listing.
        for (size_t i = 1; i + 1 < lines.size(); ++i) out.push_back(lines[i].text);
        return out;
    };
    EXPECT_EQ(names("$0:A*=S"), std::vector<std::string>({entry_text(1, "AVOCADO", "SEQ")}));
    EXPECT_EQ(names("$A*").size(), 2u);
    // The type filter works without a name: of the three files, APPLE is the one PRG.
    EXPECT_EQ(names("$:*=P").size(), 1u);
    EXPECT_EQ(names("$").size(), 3u);
    EXPECT_EQ(names("$B?NANA").size(), 1u);
}

TEST_F(D64Test, ScratchRenameAndTheirStatus) {
    attach_formatted();
    bus.save("ALPHA", program(0x1001, 600));
    bus.save("BETA", program(0x1001, 10));
    bus.save("BRAVO", program(0x1001, 10));
    // With its address ALPHA has 602 bytes, more than 2 * 254 = 508, so it takes three blocks; the
    // other two take one each.
    EXPECT_EQ(blocks_free(), 664 - 3 - 1 - 1);
    bus.command("S:B*");
    // The first number behind the message is the count of files removed, not a track. Zero matches
    // give the same message with 00 and no error.
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,02,00");
    EXPECT_EQ(blocks_free(), 664 - 3);
    bus.command("S:NOTHING");
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,00,00");
    bus.command("R0:OMEGA=ALPHA");
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,00,00");  // rename sets no message
    EXPECT_EQ(bus.load("OMEGA"), program(0x1001, 600));
    bus.close(15);
    bus.save("ALPHA", program(0x1001, 1));
    bus.command("R:OMEGA=ALPHA");
    EXPECT_EQ(bus.status(), "63, FILE EXISTS,00,00");
    bus.close(15);
    // A command can also be sent as the file name when channel 15 is opened.
    bus.open(15, "R:X=MISSING");
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
    // The new ALPHA took the first entry a scratch emptied; the next stays empty.
    const Bytes img = image();
    // Entries are 32 bytes long with the type at offset 2. OMEGA keeps slot 0, BETA's slot 1 is
    // reused by ALPHA, and BRAVO's slot 2 still has type 0, the mark of a scratched entry.
    EXPECT_EQ(sector(img, 18, 1)[32 + 2], 0x82);
    EXPECT_EQ(sector(img, 18, 1)[64 + 2], 0);
}

TEST_F(D64Test, ValidateDropsUnclosedFilesAndRebuildsTheBam) {
    attach_formatted();
    bus.save("KEEP", program(0x1001, 1000));  // 4 blocks
    bus.open(1, "LOST");
    bus.write(1, program(0x1001, 2000));     // seven sectors written, the eighth buffered; never closed
    // Drops the channel without the close that would finish the file, so its directory entry stays
    // marked as unclosed.
    close_all_files(m, 0);
    EXPECT_EQ(blocks_free(), 664 - 4 - 8);  // the sector being filled is taken too
    const std::vector<ListingLine> before = list(bus);
    // The entry counts the 7 sectors already written (7 * 254 = 1778 of 2002 bytes), while the BAM
    // has 8 taken. Validate has to give back the eighth as well.
    EXPECT_EQ(before[2].text, entry_text(7, "LOST", "PRG", '*'));
    bus.command("V");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    const std::vector<ListingLine> after = list(bus);
    ASSERT_EQ(after.size(), 3u);
    // Header, KEEP and footer remain, and all eight blocks of LOST are free again.
    EXPECT_EQ(after.back().number, 664 - 4);
    EXPECT_EQ(bus.load("KEEP"), program(0x1001, 1000));
    // A second validate changes nothing.
    const Bytes once = image();
    bus.command("V");
    EXPECT_EQ(image(), once);
}

// Files written at the same time take different sectors: each sector a
// file will fill is taken in the BAM when it is chosen.
TEST_F(D64Test, TwoFilesWrittenAtOnceKeepTheirOwnSectors) {
    attach_formatted();
    // 402 and 102 bytes with their addresses: two sectors and one. Different fill values make a
    // mixed-up sector visible.
    const Bytes a = program(0x1001, 400), b = program(0x2001, 100, 3);
    bus.open(2, "AAA,S,W");
    bus.open(3, "BBB,S,W");
    EXPECT_EQ(bus.write(2, a), 0);
    // BBB is written while AAA is still open with a partly filled sector, and it is also closed
    // first. If a sector were marked as taken only on close, both files could be given the same
    // one.
    EXPECT_EQ(bus.write(3, b), 0);
    EXPECT_EQ(bus.close(3), 0);
    EXPECT_EQ(bus.close(2), 0);
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    EXPECT_EQ(blocks_free(), 664 - 2 - 1);
    bus.open(2, "AAA,S,R");
    EXPECT_EQ(bus.read(2), a);
    bus.open(3, "BBB,S,R");
    EXPECT_EQ(bus.read(3), b);
    // Scratching one leaves the other whole.
    bus.command("S:BBB");
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,01,00");
    // CCC needs three sectors and may reuse the one BBB gave back. AAA is read again afterwards to
    // show that none of its sectors was freed along with BBB.
    bus.save("CCC", program(0x3001, 600, 5));
    bus.open(2, "AAA,S,R");
    EXPECT_EQ(bus.read(2), a);
    bus.close(2);
    // cbmconvert follows each chain to the bytes written into it.
    need("cbmconvert");
    drive_detach_image(m, 0);
    const auto extracted = extract("DISK.D64");
    ASSERT_EQ(extracted.size(), 2u);
    EXPECT_EQ(extracted[0].second, a);
    EXPECT_EQ(extracted[1].second, program(0x3001, 600, 5));
}

// One image attached to both drives: what one unit takes in the BAM the
// other does not hand out again.
TEST_F(D64Test, AnImageOnBothDrivesKeepsOneBam) {
    attach_formatted();
    ASSERT_TRUE(drive_attach_image(m, 1, "DISK.D64"));
    Bus bus9{m, 1};
    bus9.init();
    const Bytes a = program(0x1001, 300), b = program(0x1001, 300, 9);
    EXPECT_EQ(bus.save("A", a), 0);
    EXPECT_EQ(bus9.save("B", b), 0);
    EXPECT_EQ(bus.load("A"), a);
    EXPECT_EQ(bus9.load("B"), b);
    EXPECT_EQ(bus.load("B"), b);
    EXPECT_EQ(blocks_free(), 664 - 4);
    // Unit 1 frees the two sectors of A, and unit 0 then allocates two for C. With a stale BAM in
    // either unit, C could land on the sectors of B, which is why B is loaded once more.
    bus9.command("S:A");
    EXPECT_EQ(bus.save("C", program(0x1001, 500, 4)), 0);
    EXPECT_EQ(bus9.load("B"), b);
}

TEST_F(D64Test, BlockAllocateAndFree) {
    attach_formatted();
    bus.save("X", program(0x1001, 300));  // 1/0 and 1/1
    struct Case {
        const char* command;
        const char* status;
    };
    // The cases run in order on one image and depend on each other: 1/2 is taken, refused, freed
    // and taken again. Error 65 names the next free sector, so 1/1 offers 1/2 and, once that is
    // taken, 1/2 offers 1/3. Track 1 ends at sector 20 and track 35 at 16, so 21 and 17 are the
    // first sectors out of range.
    const Case cases[] = {
        {"B-A 0 1 1", "65, NO BLOCK,01,02"},
        {"B-A:0,1,2", "00, OK,00,00"},
        {"B-A 0 1 2", "65, NO BLOCK,01,03"},
        {"B-F 0 1 2", "00, OK,00,00"},
        {"B-A 0 1 2", "00, OK,00,00"},
        {"B-A 0 0 0", "66, ILLEGAL TRACK AND SECTOR,00,00"},
        {"B-A 0 36 1", "66, ILLEGAL TRACK AND SECTOR,36,00"},
        {"B-F 0 1 21", "66, ILLEGAL TRACK AND SECTOR,01,21"},
        {"B-A 0 35 17", "66, ILLEGAL TRACK AND SECTOR,35,17"},
        {"B-X", "39, SYNTAX ERROR,00,00"},
    };
    for (const Case& c : cases) {
        // Reopening the command channel clears the error of the case before, which would otherwise
        // still be reported.
        bus.close(15);
        bus.open(15, "");
        bus.command(c.command);
        EXPECT_EQ(bus.status(), c.status) << c.command;
    }
    // Two blocks of X and 1/2, which the last successful B-A left allocated. The refused commands
    // took nothing.
    EXPECT_EQ(blocks_free(), 664 - 3);
    // The last free sector of a track: the next track's first is offered.
    bus.close(15);
    bus.open(15, "");
    for (int s = 3; s < 21; ++s) bus.command("B-A 0 1 " + std::to_string(s));
    bus.command("B-A 0 1 20");
    EXPECT_EQ(bus.status(), "65, NO BLOCK,02,00");
}

TEST_F(D64Test, BlockReadReportsTheSectorsErrorByteAndDeliversTheData) {
    attach_formatted();
    drive_detach_image(m, 0);
    Bytes img = image();
    for (int i = 0; i < 256; ++i) img[d64_offset(5, 3) + i] = static_cast<uint8_t>(255 - i);
    // One error byte per sector follows the sector data, and 1 means no error. A sector's index is
    // its offset divided by 256: 5/3 is 4 * 21 + 3 = 87.
    Bytes errors(kD64Sectors, 1);
    errors[d64_offset(5, 3) / 256] = 5;
    errors[d64_offset(5, 4) / 256] = 15;
    img.insert(img.end(), errors.begin(), errors.end());
    ASSERT_EQ(img.size(), kD64BytesWithErrors);
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    bus.open(2, "#");
    bus.command("U1:2 0 5 3");
    EXPECT_EQ(bus.status(), "23, READ ERROR,00,00");
    // The error does not suppress the data: the buffer still holds the full sector, counting down
    // from 255.
    Bytes got = bus.read(2);
    ASSERT_EQ(got.size(), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(got[i], 255 - i);
    // The error stays on the command channel until it is opened again.
    bus.command("U1:2 0 1 0");
    EXPECT_EQ(bus.status(), "23, READ ERROR,00,00");
    bus.close(15);
    // UA is another spelling of U1. Error byte 15 gives message 74, where 5 gave 23.
    bus.open(15, "UA 2 0 5 4");
    EXPECT_EQ(bus.status(), "74, DRIVE NOT READY,00,00");
    bus.close(15);
    bus.open(15, "U1 2 0 5 5");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    // Outside the image, or a channel nobody opened.
    bus.command("U1 2 0 36 0");
    EXPECT_EQ(bus.status(), "66, ILLEGAL TRACK AND SECTOR,36,00");
    bus.close(15);
    bus.open(15, "U1 9 0 1 0");
    EXPECT_EQ(bus.status(), "70, NO CHANNEL,00,00");
}

TEST_F(D64Test, BufferChannelWritesASectorWithBlockWrite) {
    attach_formatted();
    bus.open(3, "#");
    // B-P moves the buffer pointer; reads wrap after byte 255 with the end flagged.
    Bytes pattern;
    // Since 3 is odd, i * 3 modulo 256 takes each byte value once, so data shifted by even one
    // place would not compare equal.
    for (int i = 0; i < 256; ++i) pattern.push_back(static_cast<uint8_t>(i * 3));
    // The pointer must be at 0 before the write, so that the 256 bytes fill the buffer from its
    // first byte and land unshifted in the sector.
    bus.command("B-P 3 0");
    EXPECT_EQ(bus.write(3, pattern), 0);
    bus.command("U2 3 0 20 7");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    const Bytes img = image();
    EXPECT_EQ(Bytes(img.begin() + d64_offset(20, 7), img.begin() + d64_offset(20, 7) + 256), pattern);
    bus.command("B-P:3,250");
    uint8_t s = 0;
    const Bytes tail = bus.read(3, &s);
    EXPECT_EQ(tail, Bytes(pattern.begin() + 250, pattern.end()));
    EXPECT_EQ(s, kTiaStatusEnd);
    EXPECT_EQ(bus.read(3).size(), 256u);  // from 0 again
    EXPECT_EQ(blocks_free(), 664);        // block commands leave the BAM alone
}

TEST_F(D64Test, TheDirectoryHolds144Entries) {
    attach_formatted();
    // Eight entries in each of the sectors 18/1 to 18/18 make 144. One sector per file leaves 664
    // - 144 = 520 blocks free, so the error below comes from the directory and not from the data
    // area.
    for (int i = 0; i < 144; ++i) ASSERT_EQ(bus.save("F" + std::to_string(i), Bytes{1, 2, 3}), 0) << i;
    EXPECT_EQ(bus.save("ONE MORE", Bytes{1, 2, 3}), kTiaStatusError);
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_EQ(list(bus).size(), 146u);
    const Bytes img = image();
    // Track 18 is the 18th four-byte BAM entry, at 4 + 17 * 4 = 72; its first byte is the free
    // count.
    EXPECT_EQ(sector(img, 18, 0)[4 + 17 * 4], 0);  // every directory sector in use
    EXPECT_EQ(bus.load("F143"), Bytes({1, 2, 3}));
}

TEST_F(D64Test, AFullDiskEndsTheFileUnclosed) {
    attach_formatted();
    // Ten bytes more than the 664 free sectors can hold, so the 665th allocation fails.
    const Bytes big(664 * 254 + 10, 0x55);
    // Masked, because other status bits may be set together with the error bit.
    EXPECT_EQ(bus.save("HUGE", big) & kTiaStatusError, kTiaStatusError);
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_EQ(blocks_free(), 0);
    const std::vector<ListingLine> lines = list(bus);
    EXPECT_NE(lines[1].text.find("*PRG"), std::string::npos);
}

TEST_F(D64Test, ABlockCountOfThreeHundred) {
    attach_formatted();
    bus.save("LONG", Bytes(300 * 254, 1));
    // 300 is 1 * 256 + 44, so both bytes of the block count must be written and read.
    EXPECT_EQ(list(bus)[1].number, 300);
    EXPECT_EQ(list(bus)[1].text, entry_text(300, "LONG", "PRG"));
}

TEST_F(D64Test, AppendAndRelativeFilesAreNotSupportedInImages) {
    attach_formatted();
    bus.save("LOG,S", bytes_of("one"));
    bus.open(2, "LOG,A");
    EXPECT_EQ(bus.status(), "75, CMD NOT SUPPORTED,00,00");
    // The byte after L, is the record length, here $14 = 20.
    bus.open(2, "REC,L,\x14");
    EXPECT_EQ(bus.status(), "75, CMD NOT SUPPORTED,00,00");
    bus.open(2, "LOG");  // neither mode: the file's own type, for reading
    EXPECT_EQ(bus.read(2), bytes_of("one"));
    bus.open(2, "MISSING");
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
}

TEST_F(D64Test, AReadOnlyImageIsWriteProtected) {
    attach_formatted();
    bus.save("FILE", program(0x1001, 10));
    bus.open(4, "#");
    drive_detach_image(m, 0);
    // Taken after the detach and before the protection, as the reference for the comparison at the
    // end.
    const Bytes before = image();
    // Removing the write permission of the host file is what makes the next attach set
    // write_protect.
    ASSERT_EQ(chmod(dir.file("DISK.D64").c_str(), 0444), 0);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    EXPECT_TRUE(m.drives[0].image.write_protect);
    for (const char* c : {"S:FILE", "R:NEW=FILE", "N:X,YY", "V", "B-A 0 5 5", "B-F 0 1 0"}) {
        // Error 26 would stay on the channel, so without the reopening a command that failed to
        // report it would still pass.
        bus.close(15);
        bus.open(15, "");
        bus.command(c);
        EXPECT_EQ(bus.status(), "26, WRITE PROTECT ON,00,00") << c;
    }
    EXPECT_EQ(bus.save("OTHER", program(0x1001, 10)), kTiaStatusError);
    EXPECT_EQ(bus.status(), "26, WRITE PROTECT ON,00,00");
    bus.open(4, "#");
    EXPECT_EQ(bus.write(4, {1, 2}), kTiaStatusError);
    EXPECT_EQ(bus.load("FILE"), program(0x1001, 10));
    drive_detach_image(m, 0);
    EXPECT_EQ(image(), before);
}

// Damaged images: chains that loop end instead of running on; a file's
// chain that comes back to a sector it read reports 66 naming the link,
// where the data end (the byte whose look-ahead found the loop carries the
// error).
TEST_F(D64Test, LoopingChainsEnd) {
    attach_formatted();
    const Bytes data = program(0x1001, 600);
    bus.save("LOOP", data);  // 1/0 -> 1/1 -> 1/2
    drive_detach_image(m, 0);
    Bytes img = image();
    img[d64_offset(1, 2)] = 1;      // last sector links back to the first
    img[d64_offset(1, 2) + 1] = 0;
    img[d64_offset(18, 1)] = 18;    // the directory links to itself
    img[d64_offset(18, 1) + 1] = 1;
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    bool ok = true;
    const Bytes got = bus.load("LOOP", &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(got.size(), 3u * 254 - 1);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 602), data);
    EXPECT_EQ(bus.status(), "66, ILLEGAL TRACK AND SECTOR,01,00");
    EXPECT_EQ(list(bus).size(), 3u);
    bus.command("S:LOOP");
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,01,00");
    EXPECT_EQ(blocks_free(), 664);
    // A chain that joins itself later than at its start, through a sector
    // number beyond the track's end that names the same place (1/21 is 2/0).
    img[d64_offset(1, 2)] = 2;
    img[d64_offset(1, 2) + 1] = 0;
    img[d64_offset(2, 0)] = 1;
    img[d64_offset(2, 0) + 1] = 21;
    drive_detach_image(m, 0);
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    EXPECT_EQ(bus.load("LOOP").size(), 4u * 254 - 1);
    EXPECT_EQ(bus.status(), "66, ILLEGAL TRACK AND SECTOR,01,21");
}

// A directory chain that leaves track 18 for a sector the BAM calls free
// keeps that sector: a file written next goes elsewhere, so neither the
// directory nor the file (which validate would take for directory entries)
// is overwritten.
TEST_F(D64Test, ADirectorySectorTheBamCallsFreeIsNotGivenToAFile) {
    attach_formatted();
    drive_detach_image(m, 0);
    Bytes img = image();
    img[d64_offset(18, 1)] = 1;  // 18/1 -> 1/0, the first sector a file would take
    img[d64_offset(18, 1) + 1] = 0;
    img[d64_offset(1, 0) + 1] = 0xFF;
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    const Bytes data = program(0x1001, 600);
    ASSERT_EQ(bus.save("NEW", data), 0);
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    const Bytes after = image();
    EXPECT_EQ(Bytes(after.begin() + d64_offset(1, 0), after.begin() + d64_offset(1, 1)),
              Bytes(img.begin() + d64_offset(1, 0), img.begin() + d64_offset(1, 1)));
    ASSERT_EQ(list(bus).size(), 3u);  // title, NEW, blocks free
    EXPECT_EQ(bus.load("NEW"), data);
    bus.command("V");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    EXPECT_EQ(list(bus).size(), 3u);
    EXPECT_EQ(bus.load("NEW"), data);
}

// A short image still attaches; a sector beyond its end reads as 21, READ
// ERROR (file data, U1, the directory) and is never written: 25, WRITE
// ERROR, and the image keeps its size.
TEST_F(D64Test, ATruncatedImageReportsTheMissingSectors) {
    attach_formatted();
    const Bytes data = program(0x1001, 400);  // 1/0 -> 1/1
    ASSERT_EQ(bus.save("FAR", data), 0);
    drive_detach_image(m, 0);
    Bytes img = image();
    img[d64_offset(1, 0)] = 35;  // the second sector of the chain lies beyond the cut
    img[d64_offset(1, 0) + 1] = 0;
    // Only track 35 has free sectors, so a new file is written there.
    for (int t = 1; t <= 34; ++t)
        if (t != 18) std::fill_n(img.begin() + d64_offset(18, 0) + 4 * t, 4, 0);
    const size_t cut = d64_offset(35, 0) + 100;
    img.resize(cut);
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));

    bool ok = true;
    const Bytes got = bus.load("FAR", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Bytes(got.begin(), got.end()), Bytes(data.begin(), data.begin() + 253));
    EXPECT_EQ(bus.status(), "21, READ ERROR,35,00");
    bus.open(5, "#");
    bus.command("U1 5 0 35 1");
    EXPECT_EQ(bus.status(), "21, READ ERROR,35,01");
    bus.close(15);
    bus.command("U2 5 0 35 1");
    EXPECT_EQ(bus.status(), "25, WRITE ERROR,35,01");
    bus.close(15);
    EXPECT_NE(bus.save("NEW", program(0x1001, 10)) & kTiaStatusError, 0);
    EXPECT_EQ(bus.status(), "25, WRITE ERROR,35,00");
    EXPECT_EQ(std::filesystem::file_size(dir.file("DISK.D64")), cut);
    // The sector data of a 175,531-byte image end where its error bytes
    // begin: track 36 is not there.
    drive_detach_image(m, 0);
    img.resize(kD64BytesWithErrors, 1);
    img[d64_offset(1, 0)] = 36;
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    EXPECT_EQ(bus.load("FAR").size(), 253u);
    EXPECT_EQ(bus.status(), "21, READ ERROR,36,00");

    // An image that ends before its directory lists nothing and says why.
    drive_detach_image(m, 0);
    img.resize(d64_offset(18, 1));
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    bus.open(0, "$");
    uint8_t status = 0;
    bus.read(0, &status);
    bus.close(0);
    EXPECT_EQ(status & kTiaStatusError, kTiaStatusError);
    EXPECT_EQ(bus.status(), "21, READ ERROR,18,01");
}

}  // namespace
}  // namespace drive_test
