#include "panels/wildcard.h"

#include <cstring>
#include <vector>

// Matching is by recursion, as the original did, with guards so that a hostile
// pattern cannot hang or overflow the stack: the classic "abort" answer of a star
// that ran out of name (no later skip of an earlier star can help then); once a
// match has taken many steps, a table of (pattern, name) positions already known
// to fail, which keeps brace groups between stars polynomial; and a budget of
// steps and of recursion depth past which the name does not match. Ordinary
// names never reach the table, so matching them allocates nothing.

namespace {

enum Result { NoMatch, Match, Abort };

constexpr long stepBudget = 1L << 22;
constexpr long stepsBeforeTable = 4096;
constexpr size_t tableLimit = size_t(1) << 24;  // positions; 2 MB of bits
constexpr int depthLimit = 1000;

inline unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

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

struct Matcher {
    const char* pattern;
    const char* name;
    long steps = stepBudget;
    bool exhausted = false;
    size_t nameSpan = 0;            // name length + 1, once the table is in use
    std::vector<bool> failed;       // indexed by pattern offset * nameSpan + name offset
    std::vector<bool> aborted;      // of those, the ones that answered Abort

    Matcher(const char* p, const char* n) : pattern(p), name(n) {}

    size_t slot(const char* p, const char* n) const {
        return size_t(p - pattern) * nameSpan + size_t(n - name);
    }

    void startTable() {
        const size_t plen = std::strlen(pattern) + 1, nlen = std::strlen(name) + 1;
        nameSpan = nlen;  // set even when too large, so the table is not tried again
        if (plen <= tableLimit / nlen) {
            failed.assign(plen * nlen, false);
            aborted.assign(plen * nlen, false);
        }
    }

    Result match(const char* p, const char* n, int depth) {
        if (depth > depthLimit) exhausted = true;
        if (nameSpan == 0 && stepBudget - steps > stepsBeforeTable) startTable();
        if (!failed.empty() && failed[slot(p, n)]) return aborted[slot(p, n)] ? Abort : NoMatch;
        const Result r = matchFrom(p, n, depth);
        if (r != Match && !exhausted && !failed.empty()) {
            failed[slot(p, n)] = true;
            aborted[slot(p, n)] = r == Abort;
        }
        return r;
    }

    Result matchFrom(const char* p, const char* n, int depth) {
        for (;;) {
            if (exhausted || --steps < 0) {
                exhausted = true;
                return Abort;
            }
            const char pc = *p;
            if (pc == 0) return *n == 0 ? Match : NoMatch;
            if (pc == '*') {
                while (p[1] == '*') ++p;
                if (p[1] == 0) return Match;
                for (const char* t = n;; ++t) {
                    const Result r = match(p + 1, t, depth + 1);
                    if (r != NoMatch) return r;
                    if (*t == 0) return Abort;
                }
            }
            if (pc == '{') {
                if (const char* close = std::strchr(p + 1, '}')) return braceGroup(p, close, n, depth);
            }
            if (*n == 0) return Abort;
            if (!matchElement(p, nullptr, static_cast<unsigned char>(*n))) return NoMatch;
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
                if (match(close + 1, rest, depth + 1) == Match) return Match;
                if (exhausted) return Abort;
            }
            if (altEnd == close) break;
            alt = altEnd + 1;
        }
        if (*n != '{') return NoMatch;
        const Result r = match(open + 1, n + 1, depth + 1);
        if (exhausted) return Abort;
        return r == Match ? Match : NoMatch;
    }
};

}  // namespace

bool wildcardMatch(const char* pattern, const char* name) {
    if (!pattern) pattern = "";
    if (!name) name = "";
    Matcher m(pattern, name);
    return m.match(pattern, name, 0) == Match;
}
