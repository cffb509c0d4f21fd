#include "panels/wildcard.h"

#include "foundation/display_text.h"
#include "foundation/os_services.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"

// Matching is by recursion, as the original did, with the classic "abort"
// answer of a star that ran out of name (no later skip of an earlier star can
// help then). Ordinary patterns finish that way in a few steps and allocate
// nothing. A pattern that takes many steps or nests deeply (stars and brace
// groups can make the recursion exponential) is matched again by a table of
// every (pattern position, name position): each cell is found once from cells
// further on, so the work is bounded by pattern length times name length
// whatever the pattern, and the answer is the same as the recursion's.

namespace {

enum Result { NO_MATCH, MATCH, ABORT };

constexpr long quickSteps = 4096;              // plus twice the lengths of pattern and name
constexpr size_t tableLimit = size_t(1) << 20;  // words of each of the table's three parts
constexpr int depthLimit = 1000;

thread_local bool exactCase = false;

inline unsigned char fold(unsigned char c) { return !exactCase && c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The "]" closing a set whose "[" is at open, searched before limit (null: the end).
const char* setClose(const char* open, const char* limit) {
    for (const char* q = open + 1; *q && q != limit; ++q)
        if (*q == ']') return q;
    return nullptr;
}

bool setMatches(const char* s, const char* close, unsigned char c) {
    bool negate = false;
    if (s < close && *s == '^') {
        negate = true;
        ++s;
    }
    bool result = negate;
    const unsigned char fc = fold(c);
    while (s < close) {
        if (*s == '^') {
            negate = !negate;
            ++s;
            continue;
        }
        unsigned char lo = static_cast<unsigned char>(*s++);
        unsigned char hi = lo;
        if (s < close && *s == '-') {
            ++s;
            hi = s == close ? 255 : static_cast<unsigned char>(*s++);
        }
        if (fold(lo) <= fc && fc <= fold(hi)) result = !negate;
    }
    return result;
}

// One element ("?", a set or a plain character) against c; p moves past it.
bool matchElement(const char*& p, const char* limit, unsigned char c) {
    const char pc = *p;
    if (pc == '?') {
        ++p;
        return true;
    }
    if (pc == '[') {
        if (const char* close = setClose(p, limit)) {
            const bool m = setMatches(p + 1, close, c);
            p = close + 1;
            return m;
        }
    }
    ++p;
    return fold(static_cast<unsigned char>(pc)) == fold(c);
}

// An alternative of a brace group against the front of the name; the rest of the
// name, or null.
const char* matchAlternative(const char* alt, const char* end, const char* n) {
    while (alt < end) {
        if (*n == 0) return nullptr;
        if (!matchElement(alt, end, static_cast<unsigned char>(*n))) return nullptr;
        ++n;
    }
    return n;
}

// The recursion with a step budget; `exhausted` when it ran out.
struct Matcher {
    long steps;
    bool exhausted = false;

    explicit Matcher(long budget) : steps(budget) {}

    Result match(const char* p, const char* n, int depth) {
        for (;;) {
            if (exhausted || --steps < 0 || depth > depthLimit) {
                exhausted = true;
                return ABORT;
            }
            const char pc = *p;
            if (pc == 0) return *n == 0 ? MATCH : NO_MATCH;
            if (pc == '*') {
                while (p[1] == '*') ++p;
                if (p[1] == 0) return MATCH;
                for (const char* t = n;; ++t) {
                    const Result r = match(p + 1, t, depth + 1);
                    if (r != NO_MATCH) return r;
                    if (*t == 0) return ABORT;
                }
            }
            if (pc == '{') {
                if (const char* close = std::strchr(p + 1, '}')) return braceGroup(p, close, n, depth);
            }
            if (*n == 0) return ABORT;
            if (!matchElement(p, nullptr, static_cast<unsigned char>(*n))) return NO_MATCH;
            ++n;
        }
    }

    // Alternatives may have different lengths, so an abort from behind them says
    // nothing about other alternatives or other skips: it becomes a plain no-match.
    Result braceGroup(const char* open, const char* close, const char* n, int depth) {
        for (const char* alt = open + 1;;) {
            const char* altEnd = alt;
            while (altEnd < close && *altEnd != ',') ++altEnd;
            if (const char* rest = matchAlternative(alt, altEnd, n)) {
                if (match(close + 1, rest, depth + 1) == MATCH) return MATCH;
                if (exhausted) return ABORT;
            }
            if (altEnd == close) break;
            alt = altEnd + 1;
        }
        if (*n != '{') return NO_MATCH;
        const Result r = match(open + 1, n + 1, depth + 1);
        if (exhausted) return ABORT;
        return r == MATCH ? MATCH : NO_MATCH;
    }
};

// The table. Three answers are kept for every pattern position p and name
// position n, each found from answers of later pattern positions:
//   whole: the pattern from p matches the name from n;
//   alt:   the alternative text from p to the next "," or "}" matches the name
//          from n element by element (it has no branches);
//   group: one of the alternatives from p on, up to the group's "}", matches
//          the name from n and the rest of the pattern after the "}" matches
//          what follows.
// A group's "}" is the first one after its "{", and an alternative ends at the
// first "," or "}", so both depend on the position alone, not on the group.
// A row (one p, every n) is a bit set, so one step of the pattern is a shift
// and an AND over the whole name.
class TableMatcher {
public:
    using Word = uint64_t;
    static constexpr size_t wordBits = 64;

    // Rows of the table for a pattern and a name of these lengths, in words.
    static size_t words(size_t patternLength, size_t nameLength) {
        return (patternLength + 1) * ((nameLength + 1 + wordBits - 1) / wordBits);
    }

    TableMatcher(const char* pattern, size_t patternLength, const char* name, size_t nameLength)
        : pat(pattern), nam(name), P(patternLength), N(nameLength), W((N + 1 + wordBits - 1) / wordBits),
          wholeRows((P + 1) * W, 0), altRows((P + 1) * W, 0), groupRows((P + 1) * W, 0),
          closeAt(P + 1, npos), altEndAt(P + 1, npos), altNext(P + 1, 0), altCount(P + 1, 0),
          scratch(W), charMasks(256 * W, 0), charMaskMade(256, false) {
        size_t close = npos, end = npos;
        for (size_t p = P; p-- > 0;) {
            if (pat[p] == '}') close = p;
            if (pat[p] == '}' || pat[p] == ',') end = p;
            closeAt[p] = close;
            altEndAt[p] = close == npos ? npos : end;
        }
        for (size_t p = P; p-- > 0;) {
            if (altEndAt[p] == npos || altEndAt[p] == p) continue;
            const char* q = pat + p;
            matchElement(q, pat + altEndAt[p], 0);
            altNext[p] = static_cast<size_t>(q - pat);
            altCount[p] = 1 + altCount[altNext[p]];
        }
    }

    bool run() {
        whole(P)[N / wordBits] = Word(1) << (N % wordBits);
        for (size_t p = P; p-- > 0;) {
            if (closeAt[p] != npos) {
                fillAlternative(p);
                fillGroup(p);
            }
            fillWhole(p);
        }
        return whole(0)[0] & 1;
    }

private:
    static constexpr size_t npos = ~size_t(0);

    Word* whole(size_t p) { return wholeRows.data() + p * W; }
    Word* alt(size_t p) { return altRows.data() + p * W; }
    Word* group(size_t p) { return groupRows.data() + p * W; }

    // dst = src shifted so that bit n takes bit n + k; bits past the name stay 0.
    void shiftDown(const Word* src, size_t k, Word* dst) const {
        const size_t w = k / wordBits, b = k % wordBits;
        for (size_t i = 0; i < W; ++i) {
            Word v = i + w < W ? src[i + w] >> b : 0;
            if (b != 0 && i + w + 1 < W) v |= src[i + w + 1] << (wordBits - b);
            dst[i] = v;
        }
    }

    // The name positions whose character the element at p matches (limit: the
    // end of the alternative, or null in the pattern itself); p moves past it.
    const Word* elementMask(const char*& q, const char* limit) {
        const char pc = *q;
        if (pc == '[') {
            if (const char* close = setClose(q, limit)) {
                bool member[256];
                for (int c = 0; c < 256; ++c) member[c] = setMatches(q + 1, close, static_cast<unsigned char>(c));
                for (size_t i = 0; i < W; ++i) scratch[i] = 0;
                for (size_t n = 0; n < N; ++n)
                    if (member[static_cast<unsigned char>(nam[n])]) scratch[n / wordBits] |= Word(1) << (n % wordBits);
                q = close + 1;
                return scratch.data();
            }
        }
        ++q;
        if (pc == '?') {
            for (size_t i = 0; i < W; ++i) scratch[i] = 0;
            for (size_t n = 0; n < N; ++n) scratch[n / wordBits] |= Word(1) << (n % wordBits);
            return scratch.data();
        }
        return charMask(static_cast<unsigned char>(pc));
    }

    // The name positions holding c, without regard to the case of ASCII letters.
    const Word* charMask(unsigned char c) {
        const unsigned char f = fold(c);
        Word* m = charMasks.data() + f * W;
        if (!charMaskMade[f]) {
            charMaskMade[f] = true;
            for (size_t n = 0; n < N; ++n)
                if (fold(static_cast<unsigned char>(nam[n])) == f) m[n / wordBits] |= Word(1) << (n % wordBits);
        }
        return m;
    }

    void fillAlternative(size_t p) {
        Word* row = alt(p);
        if (altEndAt[p] == p) {
            for (size_t n = 0; n <= N; ++n) row[n / wordBits] |= Word(1) << (n % wordBits);
            return;
        }
        const char* q = pat + p;
        const Word* mask = elementMask(q, pat + altEndAt[p]);
        shiftDown(alt(altNext[p]), 1, row);
        for (size_t i = 0; i < W; ++i) row[i] &= mask[i];
    }

    void fillGroup(size_t p) {
        Word* row = group(p);
        shiftDown(whole(closeAt[p] + 1), altCount[p], row);
        const Word* a = alt(p);
        for (size_t i = 0; i < W; ++i) row[i] &= a[i];
        const size_t end = altEndAt[p];
        if (pat[end] == ',') {
            const Word* more = group(end + 1);
            for (size_t i = 0; i < W; ++i) row[i] |= more[i];
        }
    }

    void fillWhole(size_t p) {
        Word* row = whole(p);
        const char pc = pat[p];
        if (pc == '*') {
            // Any skip: every position up to the last one the rest matches from.
            const Word* next = whole(p + 1);
            size_t i = W;
            while (i > 0 && next[i - 1] == 0) --i;
            if (i == 0) return;
            const Word top = next[i - 1];
            const size_t high = (i - 1) * wordBits + (wordBits - 1 - static_cast<size_t>(__builtin_clzll(top)));
            for (size_t n = 0; n <= high; n += wordBits) row[n / wordBits] = ~Word(0);
            const size_t last = high % wordBits;
            row[high / wordBits] = last == wordBits - 1 ? ~Word(0) : (Word(1) << (last + 1)) - 1;
            return;
        }
        if (pc == '{' && closeAt[p + 1] != npos) {
            shiftDown(whole(p + 1), 1, row);
            const Word* brace = charMask('{');
            const Word* g = group(p + 1);
            for (size_t i = 0; i < W; ++i) row[i] = (row[i] & brace[i]) | g[i];
            return;
        }
        const char* q = pat + p;
        const Word* mask = elementMask(q, nullptr);
        shiftDown(whole(static_cast<size_t>(q - pat)), 1, row);
        for (size_t i = 0; i < W; ++i) row[i] &= mask[i];
    }

    const char* pat;
    const char* nam;
    size_t P, N, W;
    std::vector<Word> wholeRows, altRows, groupRows;  // (P + 1) rows of W words
    std::vector<size_t> closeAt;   // the first "}" at or after p
    std::vector<size_t> altEndAt;  // the first "," or "}" at or after p (inside a group)
    std::vector<size_t> altNext;   // the next element of an alternative
    std::vector<size_t> altCount;  // elements from p to the alternative's end
    std::vector<Word> scratch;     // the mask of a "?" or a set
    std::vector<Word> charMasks;   // by folded character, made when first needed
    std::vector<bool> charMaskMade;
};

}  // namespace

ExactCaseNames::ExactCaseNames(bool on) : saved_(exactCase) { exactCase = on; }
ExactCaseNames::~ExactCaseNames() { exactCase = saved_; }

namespace {

bool matchWhole(const char* pattern, const char* name) {
    const size_t patternLength = std::strlen(pattern), nameLength = std::strlen(name);
    Matcher quick(quickSteps + 2 * static_cast<long>(patternLength + nameLength));
    const Result r = quick.match(pattern, name, 0);
    if (!quick.exhausted) return r == MATCH;
    // Far past any pattern or name the program takes in: no match.
    if (TableMatcher::words(patternLength, nameLength) > tableLimit) return false;
    return TableMatcher(pattern, patternLength, name, nameLength).run();
}

// UTF-8 for the byte matcher: every character beyond ASCII that the pattern
// and the name hold becomes one byte from 0x80 on, given out in the order of
// the characters (a byte that is not UTF-8 counts as a character after all of
// them), so that "?" takes one character and ranges keep their order. False
// when more than 128 such characters meet.
bool oneBytePerCharacter(std::string& pattern, std::string& name) {
    auto units = [](const std::string& s, std::vector<uint32_t>& out) {
        const auto* b = reinterpret_cast<const unsigned char*>(s.data());
        for (size_t i = 0; i < s.size();) {
            if (b[i] < 0x80) {
                out.push_back(b[i++]);
                continue;
            }
            const size_t at = i;
            const int32_t u = sys::decodeUtf8(b, s.size(), i);
            out.push_back(u < 0 ? 0x110000u + b[at] : uint32_t(u));
        }
    };
    std::vector<uint32_t> p, n;
    units(pattern, p);
    units(name, n);
    std::vector<uint32_t> codes;
    for (uint32_t c : p)
        if (c >= 0x80) codes.push_back(c);
    for (uint32_t c : n)
        if (c >= 0x80) codes.push_back(c);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (codes.size() > 128) return false;
    auto encode = [&codes](const std::vector<uint32_t>& in, std::string& out) {
        out.clear();
        for (uint32_t c : in)
            out += c < 0x80 ? char(c)
                            : char(0x80 + (std::lower_bound(codes.begin(), codes.end(), c) - codes.begin()));
    };
    encode(p, pattern);
    encode(n, name);
    return true;
}

}  // namespace

bool wildcardMatch(const char* pattern, const char* name) {
    if (!pattern) pattern = "";
    if (!name) name = "";
    // Under UTF-8 a "?" or a set stands for a character, and letters beyond
    // ASCII match without case too (both sides in their upper-case forms).
    if (utf8Display()) {
        auto plain = [](const char* s) {
            for (; *s; ++s)
                if (static_cast<unsigned char>(*s) >= 0x80) return false;
            return true;
        };
        if (!plain(pattern) || !plain(name)) {
            std::string p = exactCase ? std::string(pattern) : foldedName(pattern);
            std::string n = exactCase ? std::string(name) : foldedName(name);
            oneBytePerCharacter(p, n);
            return matchWhole(p.c_str(), n.c_str());
        }
    }
    return matchWhole(pattern, name);
}
