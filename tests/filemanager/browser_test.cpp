// The image browser: D64 directories (images made by cc1541 and by hand),
// loading a program from a disk image, extracting files into "C64File"
// files, and CTF tape images written in the KERNAL's tape format.
#include <cstring>

#include "fm_fixture.h"

namespace {

// --- D64 images by hand ---

uint32_t sector_offset(int track, int sector) {
    // Indexed by track number, so entry 0 is only a placeholder. The speed zones are tracks 1-17,
    // 18-24, 25-30 and 31 upwards.
    static const int kSectors[41] = {0,  21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 19, 19, 19,
                                     19, 19, 19, 19, 18, 18, 18, 18, 18, 18, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17};
    // Adds up the sectors of the tracks before this one: 18/1 is 17 * 21 + 1 = 358 sectors in, at
    // byte 91648.
    uint32_t index = 0;
    for (int t = 1; t < track; ++t) index += kSectors[t];
    return (index + sector) * 256;
}

// A 35-track image of 683 * 256 bytes, all zero except for what a test puts in. Nothing is
// allocated in a block map, so the tests using it depend on directory entries and sector links
// alone.
struct D64 {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(174848, 0);
    // With link track 0 this is the last directory sector; $FF marks it as used to its end.
    D64() { sector(18, 1)[1] = 0xFF; }
    // Points into the vector, so writes through it change the image. The track must be 1 to 35:
    // the sector table goes further than the bytes do.
    uint8_t* sector(int t, int s) { return bytes.data() + sector_offset(t, s); }
    // Entry k of directory sector 18/1.
    void entry(int k, uint8_t type, int track, int sector_no, const char* name, uint16_t blocks,
               uint8_t record_length = 0) {
        // Entries are 32 bytes apart, so k runs from 0 to 7. Bytes 0 and 1 are left alone because
        // in entry 0 they are the sector's link.
        uint8_t* e = sector(18, 1) + 32 * k;
        e[2] = type;
        e[3] = static_cast<uint8_t>(track);
        e[4] = static_cast<uint8_t>(sector_no);
        // Names are padded with $A0, not with zeros. The padding goes in first and the name is
        // copied over it without its terminator; it may have at most 16 characters.
        std::memset(e + 5, 0xA0, 16);
        std::memcpy(e + 5, name, std::strlen(name));
        e[0x17] = record_length;
        e[0x1E] = static_cast<uint8_t>(blocks);
        e[0x1F] = static_cast<uint8_t>(blocks >> 8);
    }
};

// --- CTF images in the KERNAL's format, one bit per unit of time ---

struct TapeBits {
    // One character, '0' or '1', for each unit of time; block_data() packs them into bytes later.
    std::string bits;
    // One full wave, low and then high for the same time: dipole(2) adds "0011".
    void dipole(int units) {
        bits.append(static_cast<size_t>(units), '0');
        bits.append(static_cast<size_t>(units), '1');
    }
    void bit(int b) {
        // Either value takes six units, and only the order of the two waves differs: 1 gives
        // "001101", 0 gives "010011".
        dipole(b ? 2 : 1);  // bit 0: short then long; bit 1: long then short
        dipole(b ? 1 : 2);
    }
    void byte(uint8_t v) {
        dipole(4);          // marker
        dipole(2);
        // Odd parity: starting from 1, the eight data bits and the parity bit together hold an odd
        // number of ones. For v = 0 the parity bit is 1, for v = 1 it is 0.
        int parity = 1;
        // Bits go out lowest first.
        for (int i = 0; i < 8; ++i) {
            parity ^= (v >> i) & 1;
            bit((v >> i) & 1);
        }
        bit(parity);
    }
    // One pass: leader, countdown, data, check byte, end mark, trailer.
    void pass(uint8_t countdown, const std::vector<uint8_t>& data) {
        for (int i = 0; i < 60; ++i) dipole(1);
        // Nine descending bytes let a reader synchronise before the data: $89 to $81 ahead of the
        // first copy, $09 to $01 ahead of the second.
        for (int i = 0; i < 9; ++i) byte(static_cast<uint8_t>(countdown - i));
        uint8_t check = 0;
        for (uint8_t v : data) {
            byte(v);
            check ^= v;
        }
        byte(check);
        // Stands where another byte would begin with its 4-unit wave, so the reader knows that the
        // data is over.
        dipole(2);
        for (int i = 0; i < 30; ++i) dipole(1);
    }
};

// A block's data: five bytes that are not decoded, then the block written
// twice, as the KERNAL writes it.
std::vector<uint8_t> block_data(const std::vector<uint8_t>& data) {
    TapeBits t;
    // The high bit of the countdown is what tells the first copy from the repeat.
    t.pass(0x89, data);
    t.pass(0x09, data);
    std::vector<uint8_t> out(5, 0x55);
    // Fills up to a whole byte: 13 units need (8 - 5) % 8 = 3 more. The outer remainder makes it
    // 0, not 8, when the length already fits.
    t.bits.append((8 - t.bits.size() % 8) % 8, '1');
    for (size_t i = 0; i < t.bits.size(); i += 8) {
        uint8_t v = 0;
        // The earliest unit becomes the highest bit of its byte.
        for (size_t b = 0; b < 8; ++b) v = static_cast<uint8_t>(v << 1 | (t.bits[i + b] == '1'));
        out.push_back(v);
    }
    return out;
}

// The unit byte is stored in front of the bits. The listing test puts $10 there ahead of good data
// and expects the block to be shown as unreadable.
struct TapeBlock {
    std::vector<uint8_t> data;  // the KERNAL block (type byte first); empty: not in tape format
    uint8_t unit = 0xD5;
};

// Builds a complete image: three header words, then the blocks, each with the file offset of its
// successor, its unit byte and its bits. head counts from 1, and the stored number of blocks is
// one more than there are.
std::vector<uint8_t> ctf(const std::vector<TapeBlock>& blocks, uint16_t head) {
    const uint16_t stored = static_cast<uint16_t>(blocks.size() + 1);
    std::vector<uint8_t> out = {0, 0, static_cast<uint8_t>(head), static_cast<uint8_t>(head >> 8),
                                static_cast<uint8_t>(stored), static_cast<uint8_t>(stored >> 8)};
    for (const TapeBlock& b : blocks) {
        // $33 is an unbroken run of 2-unit waves. The 4-unit wave that starts a byte never occurs
        // in it, so nothing can be decoded.
        const std::vector<uint8_t> bits = b.data.empty() ? std::vector<uint8_t>(40, 0x33) : block_data(b.data);
        // The offset counts from the start of the file and includes this block's own 5 bytes: a
        // first block of 40 bit bytes gives 6 + 5 + 40 = 51. For the last block it is the file's
        // length.
        const uint32_t next = static_cast<uint32_t>(out.size() + 5 + bits.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(next >> (8 * i)));
        out.push_back(b.unit);
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

// A KERNAL header block: type, start and end address, 16 name bytes, padded
// to 192 bytes with spaces.
std::vector<uint8_t> tape_header(uint8_t type, uint16_t start, uint16_t end, const char* name) {
    std::vector<uint8_t> h = {type, static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                              static_cast<uint8_t>(end), static_cast<uint8_t>(end >> 8)};
    h.resize(192, ' ');
    std::memcpy(h.data() + 5, name, std::strlen(name));
    return h;
}

// The 26 bytes in front of the data of an extracted file: 8 for the signature, 16 for the name, a
// zero and the record length. name16 has to be 16 bytes long already, since nothing is padded
// here.
std::vector<uint8_t> header_of(const std::vector<uint8_t>& name16, uint8_t record_length = 0) {
    std::vector<uint8_t> h = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    h.insert(h.end(), name16.begin(), name16.end());
    h.push_back(0);
    h.push_back(record_length);
    return h;
}

// The pad depends on the source: names from a disk arrive in the extracted file padded with zeros,
// names from a tape keep their spaces.
std::vector<uint8_t> name16(const char* name, uint8_t pad) {
    std::vector<uint8_t> n(16, pad);
    std::memcpy(n.data(), name, std::strlen(name));
    return n;
}

class BrowserTest : public FileManagerTest {
protected:
    // The browser's list line `line`: name glyphs (columns 21-36), type text, size.
    std::string name_cells(int line) const { return cells(2 + line, 21, 36); }
    std::string type_cells(int line) const { return cells(2 + line, 38, 41); }
    std::string size_cells(int line) const { return cells(2 + line, 43, 47); }
    // A name as the machine's character set 1 shows unshifted PETSCII, the
    // rest of the 16 cells the $A0 padding (or the given pad glyph).
    static std::string glyphs(const char* name, char pad = '\x60') {
        std::string s;
        // Letters move from $41-$5A to screen codes $01-$1A; other characters keep their value.
        // The default pad $60 is the screen code of $A0.
        for (const char* p = name; *p; ++p) s.push_back(*p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 0x40) : *p);
        s.resize(16, pad);
        return s;
    }
    void need_cc1541() {
        if (!have_tool("cc1541")) GTEST_SKIP() << "cc1541 is not installed (scripts/install-deps.sh --test installs it)";
    }
    // Runs in the scratch directory, so args can use bare file names. The tool's output is
    // discarded, which is why a failure prints the command.
    void cc1541(const std::string& args) {
        const std::string cmd = "cd '" + dir.string() + "' && cc1541 -q " + args + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // The literal is split because a hex escape takes every hex digit that follows: "\xBAD" would
    // be read as one character.
    bool in_panel() const { return cells(1, 7, 10) == "\xBA" "D#\xB3"; }
};

TEST_F(BrowserTest, ListsADiskMadeByCc1541) {
    need_cc1541();
    // prg() puts two address bytes in front, so the file has 302 bytes and needs two sectors of
    // 254 data bytes, the size expected in the list.
    write("PROG.BIN", prg(0x1001, 300, 11));
    std::vector<uint8_t> notes(100);
    for (size_t i = 0; i < notes.size(); ++i) notes[i] = static_cast<uint8_t>(i * 7);
    write("NOTES.BIN", notes);
    cc1541("-n \"mydisk\" -f \"first\" -w PROG.BIN -f \"notes\" -T SEQ -w NOTES.BIN -f \"locked\" -P -w PROG.BIN "
           "-f \"open\" -O -w PROG.BIN -f \"both\" -P -O -w PROG.BIN DISK.D64");
    host.type(keys_to("DISK.D64") + "\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(1, 20, 48), "\xBA    FileName    \xB3Type\xB3Size \xBA");
    EXPECT_EQ(cells(0, 34, 35), "**");
    EXPECT_EQ(attr(0, 34), 0x70);
    EXPECT_EQ(attr(1, 25), 0x03);
    EXPECT_EQ(cells(24, 32, 38), "5ExFile");
    // The character after the type combines two flags: "<" for locked (-P), "*" for not closed
    // (-O), "#" for both.
    const struct {
        const char* name;
        const char* type;
        const char* size;
    } rows[] = {{"FIRST", "PRG ", "    2"}, {"NOTES", "SEQ ", "    1"}, {"LOCKED", "PRG<", "    2"},
                {"OPEN", "PRG*", "    2"}, {"BOTH", "PRG#", "    2"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(name_cells(i), glyphs(rows[i].name)) << rows[i].name;
        EXPECT_EQ(attr(2 + i, 21), i == 0 ? 0x78 : 0x0F);  // the machine font; the first row highlighted
        EXPECT_EQ(type_cells(i), rows[i].type) << rows[i].name;
        EXPECT_EQ(size_cells(i), rows[i].size) << rows[i].name;
    }
    EXPECT_EQ(name_cells(5), std::string(16, ' '));
    EXPECT_EQ(highlighted_line(38), 0);
}

TEST_F(BrowserTest, ExtractsFilesOfACc1541DiskByteForByte) {
    need_cc1541();
    // 602 bytes fill two sectors and 94 bytes of a third, so the extraction has to follow links
    // and stop inside the last sector.
    const std::vector<uint8_t> program = prg(0x1001, 600, 3);
    write("PROG.BIN", program);
    std::vector<uint8_t> notes(300);
    for (size_t i = 0; i < notes.size(); ++i) notes[i] = static_cast<uint8_t>(i * 13 + 1);
    write("NOTES.BIN", notes);
    cc1541("-f \"first\" -w PROG.BIN -f \"notes\" -T SEQ -w NOTES.BIN DISK.D64");
    host.type(keys_to("DISK.D64") + "\n{F5}outprg\n{DOWN}{F5}outseq\n");
    EXPECT_FALSE(run());
    std::vector<uint8_t> want = header_of(name16("FIRST", 0));
    want.insert(want.end(), program.begin(), program.end());  // the load address is data too
    EXPECT_EQ(read("OUTPRG.P00"), want);
    want = header_of(name16("NOTES", 0));
    want.insert(want.end(), notes.begin(), notes.end());
    EXPECT_EQ(read("OUTSEQ.S00"), want);
    EXPECT_EQ(type_cells(0), "PRG ");         // the browser is drawn again
}

TEST_F(BrowserTest, EnterLoadsAProgramFromTheImage) {
    need_cc1541();
    write("PROG.BIN", prg(0x1200, 600, 3));
    write("NOTES.BIN", {1, 2, 3});
    cc1541("-f \"notes\" -T SEQ -w NOTES.BIN -f \"first\" -w PROG.BIN DISK.D64");
    host.type(keys_to("DISK.D64") + "\n\n");  // Enter on a SEQ file: nothing
    EXPECT_FALSE(run());
    EXPECT_EQ(type_cells(0), "SEQ ");
    // A run starts in the panel again, so the image is opened anew before moving down to the
    // program.
    host.type(keys_to("DISK.D64") + "\n{DOWN}\n");
    EXPECT_TRUE(run());
    EXPECT_EQ(m.mem.ram[0x1200], 3);
    // The pattern counts modulo 256: 3 + 599 = 602 is stored as 90.
    EXPECT_EQ(m.mem.ram[0x1200 + 599], static_cast<uint8_t>(3 + 599));
    for (uint16_t a : {0x2D, 0x2F, 0x31, 0x9D}) EXPECT_EQ(m.mem.ram[a] | m.mem.ram[a + 1] << 8, 0x1200 + 600);
    EXPECT_FALSE(m.frontend_active);
}

TEST_F(BrowserTest, LoadAndExtractFollowTheSectorChain) {
    D64 d;
    // A one-sector program whose link sector byte is $FF: 252 bytes.
    d.entry(0, 0x82, 17, 0, "ONE", 1);
    uint8_t* s = d.sector(17, 0);
    // Link track 0 marks the last sector, and byte 1 is then the index of its last used byte. $FF
    // means bytes 2 to 255, 254 in all, of which two are the load address.
    s[0] = 0;
    s[1] = 0xFF;
    s[2] = 0x00;
    s[3] = 0x30;
    // Every byte holds its own index, so RAM shows which sector bytes were loaded: 4 at $3000, 255
    // at the end.
    for (int i = 4; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    // A chain whose link leaves the tracks: the linked sector is not read.
    d.entry(1, 0x82, 20, 3, "LOST", 2);
    s = d.sector(20, 3);
    // Track 41 does not exist. The sector holding this link is still used in full, hence 254 data
    // bytes in LOST.P00.
    s[0] = 41;
    s[1] = 0;
    s[2] = 0x00;
    s[3] = 0x40;
    for (int i = 4; i < 256; ++i) s[i] = 0x77;
    // A relative file: record length into the header, the data chain only.
    d.entry(2, 0x84, 21, 0, "REL", 1, 42);
    s = d.sector(21, 0);
    s[0] = 0;
    // The last used byte is number 4, so bytes 2, 3 and 4 make up the file.
    s[1] = 4;
    s[2] = 'a';
    s[3] = 'b';
    s[4] = 'c';
    write("HAND.D64", d.bytes);

    // Both extractions come before the load, because loading leaves the browser for the emulation.
    host.type(keys_to("HAND.D64") + "\n{DOWN}{F5}lost\n{DOWN}{F5}rel\n{HOME}\n");
    EXPECT_TRUE(run());
    EXPECT_EQ(m.mem.ram[0x3000], 4);
    EXPECT_EQ(m.mem.ram[0x3000 + 251], 255);
    for (uint16_t a : {0x2D, 0x2F, 0x31, 0x9D}) EXPECT_EQ(m.mem.ram[a] | m.mem.ram[a + 1] << 8, 0x3000 + 252);
    std::vector<uint8_t> lost = read("LOST.P00");
    ASSERT_EQ(lost.size(), 26u + 254u);
    EXPECT_EQ(lost[26], 0x00);
    EXPECT_EQ(lost[27], 0x40);
    EXPECT_EQ(lost.back(), 0x77);
    std::vector<uint8_t> want = header_of(name16("REL", 0), 42);
    want.insert(want.end(), {'a', 'b', 'c'});
    EXPECT_EQ(read("REL.R00"), want);
}

TEST_F(BrowserTest, ExtractCancelledOrWithoutANameWritesNothing) {
    D64 d;
    d.entry(0, 0x81, 17, 0, "DATA", 1);
    d.sector(17, 0)[1] = 2;
    write("HAND.D64", d.bytes);
    // Three ways out of the name box: Esc, Enter on an empty name, and the right button clicked
    // after a letter was typed.
    host.type(keys_to("HAND.D64") + "\n{F5}{ESC}{F5}\n{F5}x");
    host.click(6, 30, 2);
    EXPECT_FALSE(run());
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "HAND.D64") << "created " << e.path();
}

TEST_F(BrowserTest, AnImageWithoutEntriesDoesNotOpen) {
    write("EMPTY.D64", D64().bytes);
    write("EMPTY.CTF", {0, 0, 1, 0, 1, 0});
    // This block would be readable, so the first word changed below is the only reason to refuse
    // the image.
    std::vector<uint8_t> not_ctf = ctf({TapeBlock{tape_header(1, 0x1001, 0x1010, "X")}}, 1);
    not_ctf[0] = 1;                           // first word not 0
    write("NOTCTF.CTF", not_ctf);
    for (const char* name : {"EMPTY.D64", "EMPTY.CTF", "NOTCTF.CTF"}) {
        host.type(keys_to(name) + "\n");
        EXPECT_FALSE(run());
        EXPECT_TRUE(in_panel()) << name;
        EXPECT_EQ(panel_name(highlighted_line()), std::string(name).substr(0, std::string(name).find('.')));
    }
}

TEST_F(BrowserTest, BrowserKeysAndClicks) {
    D64 d;
    d.entry(0, 0x82, 17, 0, "A", 1);
    d.sector(17, 0)[1] = 3;
    write("HAND.D64", d.bytes);
    host.type(keys_to("HAND.D64") + "\n{F1}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(7, 4, 26), "\"F1\" invokes this text.");
    EXPECT_EQ(cells(8, 4, 62), "\"F5\" (\"Extract File\") extracts a selected file from the D64");
    EXPECT_EQ(cells(16, 4, 39), "Left mouse button selects menu item.");
    host.type("\n{F1}x{F9}");                 // the help box goes; F9 shows set 2
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(7, 2, 6), "     ");
    EXPECT_EQ(cells(24, 64, 70), "9CBM 2 ");
    // Set 2 draws the name with the same codes raised by $80: the A that was $01 is now $81.
    EXPECT_EQ(name_cells(0).substr(0, 1), "\x81");
    host.type("\n{ESC}");                     // Esc: back to the panel
    EXPECT_FALSE(run());
    EXPECT_TRUE(in_panel());
    host.type("\n");
    host.click(12, 30, 2);                    // the right button: back to the panel too
    EXPECT_FALSE(run());
    EXPECT_TRUE(in_panel());
    host.type("\n");
    host.click(24, 74);                       // F10 on the bar: back to the emulation
    EXPECT_TRUE(run());
}

TEST_F(BrowserTest, AMovedHighlightLeavesNoInverseCellsBehind) {
    D64 d;
    // All three entries share one empty sector, which is enough because the files are only listed,
    // not opened.
    for (int k = 0; k < 3; ++k) d.entry(k, 0x82, 17, 0, "A", 1);
    write("HAND.D64", d.bytes);
    host.type(keys_to("HAND.D64") + "\n{DOWN}{DOWN}");
    EXPECT_FALSE(run());
    EXPECT_EQ(m.file_manager.browser.window.row, 2);
    EXPECT_EQ(lines_with_stale_colours(2, 20, 48, 21, 36), 0);
}

// Shares one tape of eight blocks: a program header and its data, a sequential header with two
// data blocks, two unreadable blocks and a blank one. The head stands on block 5, so the browser
// opens with list row 4 highlighted and key sequences count from there.
class TapeBrowserTest : public BrowserTest {
protected:
    std::vector<uint8_t> program = prg(0x1001, 50, 11);  // first byte after the address: $0B
    std::vector<uint8_t> seq1, seq2;

    void SetUp() override {
        BrowserTest::SetUp();
        // On tape the load address is in the header block, so the data block must not repeat it.
        std::vector<uint8_t> code(program.begin() + 2, program.end());
        seq1 = {2};
        // Runs from 1 to 191, without a zero, because a zero byte would end the file inside its
        // first data block.
        for (int i = 0; i < 191; ++i) seq1.push_back(static_cast<uint8_t>(i + 1));
        // The zero after "xyz" ends the file; "no" and the $55 filler behind it must not turn up
        // in the extracted file.
        seq2 = {2, 'x', 'y', 'z', 0, 'n', 'o'};
        seq2.resize(192, 0x55);
        std::vector<uint8_t> blank = {0, 1, 2};
        // The header's end address is exclusive: $1001 + 50 = $1033.
        write("T.CTF", ctf({TapeBlock{tape_header(1, 0x1001, 0x1033, "GAME")}, TapeBlock{code},
                            TapeBlock{tape_header(4, 0x033C, 0x03FC, "SEQF")}, TapeBlock{seq1}, TapeBlock{seq2},
                            TapeBlock{code, 0x10}, TapeBlock{}, TapeBlock{blank}},
                           5));
    }
};

TEST_F(TapeBrowserTest, ListsTheBlocksWithTheHeadsBlockHighlighted) {
    host.type(keys_to("T.CTF") + "\n");
    EXPECT_FALSE(run());
    const struct {
        const char* name;
        const char* type;
        const char* size;
    } rows[] = {{"GAME", "   1", "  192"}, {nullptr, "PRG ", "   50"}, {"SEQF", "   4", "  192"},
                {nullptr, "   2", "  192"}, {nullptr, "   2", "  192"}, {nullptr, "   ?", "    0"},
                {nullptr, "   ?", "    0"}, {nullptr, "    ", "    3"}};
    for (int i = 0; i < 8; ++i) {
        // Header names are padded with spaces, while a block without a name shows 16 of the $60
        // glyphs.
        const std::string want = rows[i].name ? glyphs(rows[i].name, ' ') : std::string(16, '\x60');
        EXPECT_EQ(name_cells(i), want) << "block " << i + 1;
        EXPECT_EQ(type_cells(i), rows[i].type) << "block " << i + 1;
        EXPECT_EQ(size_cells(i), rows[i].size) << "block " << i + 1;
    }
    EXPECT_EQ(highlighted_line(38), 4);       // the header's current block, 5
}

TEST_F(TapeBrowserTest, EnterSetsTheHeadPosition) {
    // Three rows up from block 5 is block 2. Enter on a tape stores this number in the image and
    // returns to the panel instead of loading.
    host.type(keys_to("T.CTF") + "\n{UP}{UP}{UP}\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(in_panel());
    const std::vector<uint8_t> image = read("T.CTF");
    EXPECT_EQ(image[2], 2);
    EXPECT_EQ(image[3], 0);
}

TEST_F(TapeBrowserTest, ExtractsAProgramFromItsHeaderAndDataBlock) {
    // Extracting from the header and from its data block has to give the same file, so both find
    // their partner.
    host.type(keys_to("T.CTF") + "\n{HOME}{F5}fromhdr\n{DOWN}{F5}fromdata\n");
    EXPECT_FALSE(run());
    std::vector<uint8_t> want = header_of(name16("GAME", ' '));
    want.insert(want.end(), program.begin(), program.end());  // start address, then the data
    EXPECT_EQ(read("FROMHDR.P00"), want);
    EXPECT_EQ(read("FROMDATA.P00"), want);
}

TEST_F(TapeBrowserTest, ExtractsASequentialFileUpToItsZeroByte) {
    host.type(keys_to("T.CTF") + "\n{F5}seq\n");  // on block 5, the second data block
    EXPECT_FALSE(run());
    std::vector<uint8_t> want = header_of(name16("SEQF", ' '));
    // The type byte that starts each data block is dropped, and the closing zero is kept. Started
    // on the second data block, the extraction still has to go back to the header for the name and
    // to the first block's data.
    want.insert(want.end(), seq1.begin() + 1, seq1.end());
    want.insert(want.end(), {'x', 'y', 'z', 0});
    EXPECT_EQ(read("SEQ.S00"), want);
}

TEST_F(TapeBrowserTest, BlocksOutsideAFileExtractNothing) {
    // One row down is block 6, two more lead to block 8. Neither may bring up the question for a
    // file name.
    host.type(keys_to("T.CTF") + "\n{DOWN}{F5}{DOWN}{DOWN}{F5}");  // "   ?" and a blank block after it
    EXPECT_FALSE(run());
    EXPECT_NE(cells(4, 25, 38), "ENTER FILENAME");
}

TEST_F(TapeBrowserTest, TheHeadsBlockOnALaterPageMovesTheWindowByPages) {
    std::vector<TapeBlock> blocks(30, TapeBlock{{0x10, 1}});
    write("LONG.CTF", ctf(blocks, 25));
    host.type(keys_to("LONG.CTF") + "\n");
    EXPECT_FALSE(run());
    // Block 25 is row 24, which is 21 + 3 with pages of 21 lines. The top is a multiple of the
    // page size and is not pulled back to 30 - 21 = 9 to fill the window.
    EXPECT_EQ(m.file_manager.browser.window.top, 21);
    EXPECT_EQ(m.file_manager.browser.window.row, 3);
    EXPECT_EQ(type_cells(0), "PRG ");
}

}  // namespace
