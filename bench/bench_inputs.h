#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ustring/ustring.h"

// Deterministic sample texts shared by the benchmarks, so that every
// implementation measured in one run sees exactly the same bytes.
//
// Each text is a list of pieces decoded one after another: one piece for the
// 1 KiB and 1 MiB texts, and 64 path-sized pieces of 40 to 200 bytes for
// the short ones, one call each, where the cost of starting a call shows.
namespace bench_inputs {

struct Piece {
    std::string utf8;
    std::u16string utf16;  // host order
    std::vector<uint32_t> code_points;
};

struct Text {
    std::string name;  // "<kind>_<length>", used in benchmark names
    std::vector<Piece> pieces;
    size_t utf8_bytes = 0;
    size_t utf16_bytes = 0;
};

using Random = std::minstd_rand;

inline uint32_t below(Random& rng, uint32_t bound) { return static_cast<uint32_t>(rng() % bound); }

inline void append_utf8(std::string& out, uint32_t c) {
    char bytes[4];
    out.append(bytes, ustring::encode_utf8(c, bytes));
}

inline void append_utf16(std::u16string& out, uint32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// A source of code points of one kind of text; each call gives the next.
// Sources that build words keep their place between calls.
using Source = std::function<uint32_t()>;

inline uint32_t ascii_letter(Random& rng) { return 'a' + below(rng, 26); }

inline uint32_t accented_letter(Random& rng) {
    static const uint32_t kAccented[] = {0xE9, 0xE8, 0xEA, 0xE0,  0xE4,  0xF6,  0xFC,
                                         0xF1, 0xE7, 0xDF, 0x153, 0x142, 0x161, 0x17E};
    return kAccented[below(rng, 14)];
}

// Path-like ASCII: names between slashes, lines now and then.
inline Source ascii_source(Random& rng) {
    static const char* const kNames[] = {
        "Users", "someone", "AppData", "Local", "com.quillmoor.tarn", "params.dat",
        "build", "Release", "bin",     "x86",   "readme.txt",         "data"};
    return [&rng, pending = std::string()]() mutable -> uint32_t {
        if (pending.empty()) {
            pending = kNames[below(rng, 12)];
            pending += below(rng, 6) == 0 ? '\n' : '/';
        }
        const auto c = static_cast<unsigned char>(pending.front());
        pending.erase(0, 1);
        return c;
    };
}

// Mostly ASCII with a few accented letters, as in Western European names.
inline Source accented_source(Random& rng) {
    return [&rng]() -> uint32_t {
        const uint32_t r = below(rng, 100);
        if (r < 12) return r < 6 ? ' ' : '/';
        if (r < 16) return accented_letter(rng);
        return ascii_letter(rng);
    };
}

// Words of different scripts side by side within one line: ASCII, accented
// Latin, CJK and emoji, as mixed names and paths hold them.
inline Source mixed_source(Random& rng) {
    return [&rng, script = 0u, left_in_word = 0u]() mutable -> uint32_t {
        if (left_in_word == 0) {
            left_in_word = 2 + below(rng, 7);
            script = below(rng, 10);
            return below(rng, 2) == 0 ? ' ' : '/';
        }
        --left_in_word;
        if (script < 4) return ascii_letter(rng);
        if (script < 6) return below(rng, 3) == 0 ? accented_letter(rng) : ascii_letter(rng);
        if (script < 9) return 0x4E00 + below(rng, 0x5000);
        return 0x1F300 + below(rng, 0x350);
    };
}

// Cyrillic prose: words of two-byte letters between spaces and
// punctuation, as Russian or Ukrainian names and sentences hold them.
inline Source cyrillic_source(Random& rng) {
    return [&rng, left_in_word = 0u]() mutable -> uint32_t {
        if (left_in_word == 0) {
            left_in_word = 2 + below(rng, 9);
            return below(rng, 8) == 0 ? ',' : ' ';
        }
        --left_in_word;
        return 0x430 + below(rng, 0x20);  // lower-case letters
    };
}

// Every code point picks its sequence length at random: 1, 2, 3 or 4 bytes.
inline Source random_lengths_source(Random& rng) {
    return [&rng]() -> uint32_t {
        switch (below(rng, 4)) {
            case 0: return 0x21 + below(rng, 0x5E);
            case 1: return 0x80 + below(rng, 0x780);
            case 2: return 0x800 + below(rng, 0xD000);  // below the surrogates
            default: return 0x10000 + below(rng, 0x100000);
        }
    };
}

// Texts of one sequence length only: two, three or four bytes.
inline Source latin1_source(Random& rng) {
    return [&rng]() -> uint32_t { return 0xC0 + below(rng, 0x190); };
}
inline Source cjk_source(Random& rng) {
    return [&rng]() -> uint32_t { return 0x4E00 + below(rng, 0x5200); };
}
inline Source emoji_source(Random& rng) {
    return [&rng]() -> uint32_t { return 0x1F300 + below(rng, 0x350); };
}

inline void add_code_point(Piece& piece, uint32_t c) {
    append_utf8(piece.utf8, c);
    append_utf16(piece.utf16, c);
    piece.code_points.push_back(c);
}

// A piece of at most `bytes` UTF-8 bytes, filled as far as whole code
// points allow.
inline Piece make_piece(const Source& next, size_t bytes) {
    Piece piece;
    while (true) {
        const uint32_t c = next();
        std::string encoded;
        append_utf8(encoded, c);
        if (piece.utf8.size() + encoded.size() > bytes) break;
        add_code_point(piece, c);
    }
    return piece;
}

inline void add_piece(Text& text, Piece piece) {
    text.utf8_bytes += piece.utf8.size();
    text.utf16_bytes += piece.utf16.size() * 2;
    text.pieces.push_back(std::move(piece));
}

struct Kind {
    const char* name;
    Source (*make_source)(Random&);
};

inline const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"ascii", ascii_source}, {"accented", accented_source},     {"cyrillic", cyrillic_source},
        {"mixed", mixed_source}, {"random", random_lengths_source}, {"latin1", latin1_source},
        {"cjk", cjk_source},     {"emoji", emoji_source},
    };
    return all;
}

// The path-sized texts: this many pieces of 40 to 200 bytes each.
constexpr int kShortPieces = 64;

inline const std::vector<Text>& texts() {
    static const std::vector<Text> all = [] {
        std::vector<Text> made;
        uint32_t seed = 1;
        for (const Kind& kind : kinds()) {
            Random rng(seed++);
            const Source next = kind.make_source(rng);
            Text shorts{std::string(kind.name) + "_short", {}, 0, 0};
            for (int i = 0; i < kShortPieces; ++i) {
                add_piece(shorts, make_piece(next, 40 + below(rng, 161)));
            }
            Text kib{std::string(kind.name) + "_1k", {}, 0, 0};
            add_piece(kib, make_piece(next, 1024));
            Text mib{std::string(kind.name) + "_1m", {}, 0, 0};
            add_piece(mib, make_piece(next, 1024 * 1024));
            made.push_back(std::move(shorts));
            made.push_back(std::move(kib));
            made.push_back(std::move(mib));
        }
        return made;
    }();
    return all;
}

}  // namespace bench_inputs
