// Monitor command lines: normalisation, parameters, hex numbers and ranges.
#include <cstring>

#include "monitor/monitor_internal.h"

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int hex_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

// A blank survives only between two things that could be numbers: it becomes
// a comma when at least two characters are stored, the stored one before it
// is a hex digit and the typed one after it is a hex digit or L. So
// "D 1000 1200" reads D1000,1200 and "LDA #$12" reads LDA#$12.
void normalise_line(const char* in, char* out) {
    int n = 0;
    size_t len = std::strlen(in);
    for (size_t i = 0; i < len && n < kMonitorLineMax; ++i) {
        char c = upper(in[i]);
        if (c != ' ') {
            out[n++] = c;
            continue;
        }
        if (n < 2 || i + 1 >= len) continue;
        char next = upper(in[i + 1]);
        if (is_hex_digit(out[n - 1]) && (is_hex_digit(next) || next == 'L')) out[n++] = ',';
    }
    out[n] = 0;
}

bool split_params(MonitorState& ms, int skip) {
    ms.param_count = 0;
    const char* line = ms.cmd_line;
    int len = static_cast<int>(std::strlen(line));
    if (skip >= len) return true;  // nothing after the command letters
    int pos = skip;
    for (;;) {
        if (ms.param_count >= kMonitorParamsMax) return false;
        ms.param_start[ms.param_count++] = static_cast<uint8_t>(pos);
        int end = pos;
        while (end < len && line[end] != ',') ++end;
        if (end == pos) return false;          // empty parameter
        if (end == len) return true;
        pos = end + 1;
        if (pos == len) return false;          // comma at the end
    }
}

const char* param_text(const MonitorState& ms, int i) { return ms.cmd_line + ms.param_start[i]; }

int param_length(const MonitorState& ms, int i) {
    const char* p = param_text(ms, i);
    int n = 0;
    while (p[n] && p[n] != ',') ++n;
    return n;
}

bool parse_hex(const char* p, int len, int max_digits, uint16_t& value) {
    if (len < 1 || len > max_digits) return false;
    uint32_t v = 0;
    for (int i = 0; i < len; ++i) {
        if (!is_hex_digit(p[i])) return false;
        v = v << 4 | static_cast<uint32_t>(hex_value(p[i]));
    }
    value = static_cast<uint16_t>(v);
    return true;
}

bool param_hex(const MonitorState& ms, int i, int max_digits, uint16_t& value) {
    if (i >= ms.param_count) return false;
    return parse_hex(param_text(ms, i), param_length(ms, i), max_digits, value);
}

bool param_is_assign(const MonitorState& ms, int i) {
    return i < ms.param_count && param_text(ms, i)[0] == '=';
}

bool param_assign_value(const MonitorState& ms, int i, bool& has_value, uint16_t& value) {
    if (!param_is_assign(ms, i)) return false;
    int len = param_length(ms, i) - 1;
    has_value = len > 0;
    if (!has_value) return true;  // an empty number counts as absent
    return parse_hex(param_text(ms, i) + 1, len, 4, value);
}

bool parse_range(const MonitorState& ms, int i, RangeUse use, bool empty_length_ok, Range& r) {
    if (!param_hex(ms, i, 4, r.start)) return false;
    if (i + 1 >= ms.param_count) return false;
    const char* p = param_text(ms, i + 1);
    int len = param_length(ms, i + 1);
    bool exclusive = use == RangeUse::exclusive;
    if (p[0] == 'L') {
        uint16_t length = 0;
        if (len == 1) {
            if (!empty_length_ok) return false;
        } else if (!parse_hex(p + 1, len - 1, 4, length)) {
            return false;
        }
        if (exclusive) {
            // W: the length is the byte count itself; the end may lie past
            // $FFFF, which the writer clips.
            r.end = static_cast<uint16_t>(r.start + length);
            r.count = length;
            return true;
        }
        r.end = static_cast<uint16_t>(r.start + length - 1);
    } else {
        if (!parse_hex(p, len, 4, r.end)) return false;
        if (exclusive) {
            if (r.end < r.start) return false;
            r.count = static_cast<uint32_t>(r.end - r.start);
            return true;
        }
    }
    if (use == RangeUse::forward && r.end < r.start) return false;
    uint32_t count = static_cast<uint16_t>(r.end - r.start + 1);
    r.count = count == 0 ? 0x10000 : count;
    return true;
}

bool parse_bytes(MonitorState& ms, int first) {
    ms.scratch_count = 0;
    for (int i = first; i < ms.param_count; ++i) {
        uint16_t v;
        if (!param_hex(ms, i, 2, v)) return false;
        ms.scratch[ms.scratch_count++] = static_cast<uint8_t>(v);
    }
    return ms.scratch_count > 0;
}
