// Parses a directory listing (a BASIC program in memory form) into lines.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive_fixture.h"

namespace drive_test {

struct ListingLine {
    uint16_t number;            // blocks (0 for the header)
    std::string text;           // the line's bytes up to its terminating 0
};

// Checks the program's shape (load address $0401, links $0101, 32-byte
// lines, two zero bytes at the end) and returns its lines.
inline std::vector<ListingLine> parse_listing(const Bytes& b) {
    std::vector<ListingLine> lines;
    EXPECT_GE(b.size(), 2u);
    if (b.size() < 2) return lines;
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x04);
    size_t p = 2;
    while (p + 2 <= b.size()) {
        if (b[p] == 0 && b[p + 1] == 0) {
            EXPECT_EQ(p + 2, b.size()) << "bytes after the end of the program";
            return lines;
        }
        if (p + 4 > b.size()) break;
        EXPECT_EQ(b[p], 0x01);
        EXPECT_EQ(b[p + 1], 0x01);
        ListingLine l;
        l.number = static_cast<uint16_t>(b[p + 2] | b[p + 3] << 8);
        size_t q = p + 4;
        while (q < b.size() && b[q]) l.text.push_back(static_cast<char>(b[q++]));
        const bool short_line = lines.empty() || l.text.rfind("BLOCKS FREE.", 0) == 0;
        EXPECT_EQ(q - p + 1, short_line ? 30u : 32u) << "line length of \"" << l.text << "\"";
        lines.push_back(l);
        p = q + 1;
    }
    ADD_FAILURE() << "listing without an end";
    return lines;
}

// The listing of unit `bus` with the given "$" name.
inline std::vector<ListingLine> list(Bus& bus, const std::string& name = "$") {
    return parse_listing(bus.load(name));
}

}  // namespace drive_test

namespace drive_test {

// The text of an entry line as the listing lays it out: spaces that fill
// the block count to four columns, the quoted name in 18 columns, the
// unclosed mark, the type, the locked mark, spaces to 27 characters.
inline std::string entry_text(uint16_t blocks, const std::string& name, const std::string& type,
                              char before = ' ', char after = ' ') {
    std::string s(blocks < 10 ? 3 : blocks < 100 ? 2 : blocks < 1000 ? 1 : 0, ' ');
    std::string field = "\"" + name + "\"";
    field.resize(18, ' ');
    s += field;
    s += before;
    s += type;
    s += after;
    s.resize(27, ' ');
    return s;
}

inline const std::string kFooterText = std::string("BLOCKS FREE.") + std::string(13, ' ');

// One entry of a peer tool's listing: blocks, name, type with its marks.
struct PeerEntry {
    int blocks;
    std::string name;
    std::string type;
    bool operator==(const PeerEntry&) const = default;
};

// Entries of a cc1541 listing (lines: blocks, quoted name, type).
inline std::vector<PeerEntry> parse_cc1541_listing(const std::string& text) {
    std::vector<PeerEntry> out;
    size_t pos = 0;
    bool header = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t q1 = line.find('"');
        const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
        if (q2 == std::string::npos || line.empty() || line[0] < '0' || line[0] > '9') continue;
        if (header) {  // the disk name line comes first
            header = false;
            continue;
        }
        PeerEntry e{std::atoi(line.c_str()), line.substr(q1 + 1, q2 - q1 - 1), line.substr(q2 + 1)};
        e.type.erase(0, e.type.find_first_not_of(' '));
        e.type.erase(e.type.find_last_not_of(' ') + 1);
        out.push_back(e);
    }
    return out;
}

}  // namespace drive_test
