// The context is a stack of levels: the command, and each $(...) or `...`
// open inside it, each with its own quoting state. Text inside `...` is first
// unescaped by the backquotes (\$, \`, \\ and, inside double quotes, \"),
// then read as a command of its own; so a raw character passes the
// backquotes' unescaping before the innermost level sees it, and a word put
// in there is escaped for the backquotes after it is quoted for that level.
#include "platform/shell_context.h"

#include "platform/process.h"

namespace sys {

namespace {

bool needsNoQuoting(const std::string& word) { return quoteForShell(word) == word; }

}  // namespace

ShellContext::ShellContext() { levels_.emplace_back(); }

void ShellContext::feed(const std::string& text) {
    for (char c : text) {
        if (lost_) return;
        feedRaw(c);
    }
}

int ShellContext::backquoteLevel() const {
    for (size_t i = levels_.size(); i-- > 0;)
        if (levels_[i].kind == BACKQUOTE) return static_cast<int>(i);
    return -1;
}

void ShellContext::feedRaw(char c) {
    const int bq = backquoteLevel();
    if (bq < 0) {
        deliver(c);
        return;
    }
    if (rawBackslash_) {
        rawBackslash_ = false;
        const bool inDouble = levels_[static_cast<size_t>(bq) - 1].state == DOUBLE;
        if (c != '$' && c != '\\' && c != '`' && !(c == '"' && inDouble)) deliver('\\');
        deliver(c);
        return;
    }
    if (c == '\\') {
        rawBackslash_ = true;
        return;
    }
    if (c == '`') {
        levels_.resize(static_cast<size_t>(bq));
        top().wordStart = false;
        top().word += c;
        return;
    }
    deliver(c);
}

void ShellContext::endWord(Level& l) {
    // "case" patterns end in an unmatched ")", which would end the $(...)
    // for the count of parentheses.
    if (l.kind == SUBSTITUTION && l.word == "case") lost_ = true;
    l.word.clear();
}

void ShellContext::push(Kind kind) {
    // Inside backquotes a backquote comes only from \`: nested backquotes.
    if (kind == BACKQUOTE && backquoteLevel() >= 0) lost_ = true;
    Level l;
    l.kind = kind;
    levels_.push_back(l);
}

void ShellContext::pop() {
    levels_.pop_back();
    top().wordStart = false;
    top().word += ')';
}

void ShellContext::deliver(char c) {
    Level& l = top();
    if (l.kind == PARAMETER) {
        // Only the end is looked for: quotes and substitutions inside are
        // read differently by bash and dash.
        if (l.dollar && c == '(') lost_ = true;
        l.dollar = c == '$';
        if (c == '\'' || c == '"' || c == '\\' || c == '`') lost_ = true;
        else if (c == '{') ++l.parens;
        else if (c == '}' && l.parens-- == 0) pop();
        return;
    }
    switch (l.state) {
    case SINGLE:
        if (c == '\'') {
            // fish reads \' inside single quotes as a quote, POSIX shells as the end.
            if (l.backslash) lost_ = true;
            l.state = OUTSIDE;
            l.backslash = false;
        } else {
            l.backslash = c == '\\' && !l.backslash;
        }
        return;
    case DOLLAR_SINGLE:
        // bash and zsh read \' inside $'...' as a quote; dash has no $'...'
        // and reads '...' after a "$".
        if (l.backslash) {
            l.backslash = false;
            if (c == '\'') lost_ = true;
        } else if (c == '\\') {
            l.backslash = true;
        } else if (c == '\'') {
            l.state = OUTSIDE;
        }
        return;
    case COMMENT:
        if (c == '\n') {
            if (hereDocument_) lost_ = true;
            l.state = OUTSIDE;
            l.wordStart = true;
        }
        return;
    case DOUBLE:
        if (l.backslash) {
            l.backslash = false;
            return;
        }
        if (l.dollar) {
            l.dollar = false;
            if (c == '(' || c == '{') {
                push(c == '(' ? SUBSTITUTION : PARAMETER);
                return;
            }
        }
        if (c == '\\') l.backslash = true;
        else if (c == '"') l.state = OUTSIDE;
        else if (c == '$') l.dollar = true;
        else if (c == '`') push(BACKQUOTE);
        return;
    case OUTSIDE: break;
    }
    if (l.backslash) {
        // A backslash before a line feed joins the lines: the word goes on as it was.
        l.backslash = false;
        if (c != '\n') {
            l.wordStart = false;
            l.word += c;
        }
        return;
    }
    if (l.dollar) {
        l.dollar = false;
        if (c == '(' || c == '{') {
            push(c == '(' ? SUBSTITUTION : PARAMETER);
            return;
        }
        if (c == '\'') {
            l.state = DOLLAR_SINGLE;
            return;
        }
    }
    const bool afterLess = l.less;
    l.less = false;
    switch (c) {
    case '\\': l.backslash = true; return;
    case '\'': l.state = SINGLE; break;
    case '"': l.state = DOUBLE; break;
    case '$': l.dollar = true; break;
    case '`':
        l.wordStart = false;
        l.word += c;
        push(BACKQUOTE);
        return;
    case '#':
        if (l.wordStart) {
            l.state = COMMENT;
            return;
        }
        break;
    case ' ': case '\t': case '\n': case ';': case '&': case '|': case '<': case '>': case '(':
        endWord(l);
        l.wordStart = true;
        if (c == '\n' && hereDocument_) lost_ = true;
        if (c == '<') {
            if (afterLess) hereDocument_ = true;
            else l.less = true;
        }
        if (c == '(' && l.kind == SUBSTITUTION) ++l.parens;
        return;
    case ')':
        endWord(l);
        l.wordStart = true;
        if (l.kind == SUBSTITUTION) {
            if (l.parens > 0) --l.parens;
            else pop();
        }
        return;
    default: break;
    }
    l.wordStart = false;
    l.word += c;
}

bool ShellContext::pending() const {
    if (rawBackslash_) return true;
    const Level& l = top();
    return l.kind != PARAMETER && l.state != SINGLE && l.state != COMMENT && (l.backslash || l.dollar);
}

std::string ShellContext::escapeForBackquote(const std::string& text) const {
    const int bq = backquoteLevel();
    if (bq < 0) return text;
    const bool inDouble = levels_[static_cast<size_t>(bq) - 1].state == DOUBLE;
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '`' || c == '$' || (c == '"' && inDouble)) out += '\\';
        out += c;
    }
    return out;
}

std::string ShellContext::forState(const std::string& word) const {
    switch (top().state) {
    case SINGLE: {
        // The word's own quotes and backslashes close the user's quotes, stand
        // outside them, and reopen them; the rest stays inside.
        const std::string quoted = quoteForShell(word);
        return quoted == word ? word : quoted.substr(1, quoted.size() - 2);
    }
    case DOLLAR_SINGLE:
        // Closed, the word, and reopened as '...', which dash (which has no
        // $'...') and bash then read alike.
        return "'" + quoteForShell(word) + "'";
    case DOUBLE: {
        std::string out;
        for (char c : word) {
            if (c == '$' || c == '`' || c == '\\' || c == '"') out += '\\';
            out += c;
        }
        return out;
    }
    case COMMENT: {
        // Nothing in a comment is read but the line feed that ends it.
        std::string out;
        for (char c : word)
            if (c != '\n') out += c;
        return out;
    }
    case OUTSIDE: break;
    }
    return quoteForShell(word);
}

bool ShellContext::quote(const std::string& word, std::string& out) const {
    out.clear();
    auto unquoted = [&] {
        if (!needsNoQuoting(word)) return false;
        out = word;
        return true;
    };
    if (lost_ || top().kind == PARAMETER) return unquoted();
    ShellContext probe = *this;
    std::string text;
    // A backslash or "$" just before the word would take its first character:
    // each is made to stand for itself first.
    for (int i = 0; i < 4 && probe.pending(); ++i) {
        std::string step;
        if (probe.rawBackslash_) step = "\\";
        else if (probe.top().backslash) step = probe.escapeForBackquote("\\");
        else step = probe.escapeForBackquote(probe.top().state == DOUBLE ? "\"\"" : "''");
        probe.feed(step);
        text += step;
    }
    const std::string form = probe.escapeForBackquote(probe.forState(word));
    probe.feed(form);
    text += form;
    // The word must leave the shell where it found it (the state of $'...'
    // becomes '...', which both readings of it agree on).
    if (!probe.sameLevelsAs(*this)) return unquoted();
    out = text;
    return true;
}

bool ShellContext::sameLevelsAs(const ShellContext& before) const {
    bool same = !lost_ && !pending() && levels_.size() == before.levels_.size();
    for (size_t i = 0; same && i < levels_.size(); ++i) same = levels_[i].kind == before.levels_[i].kind;
    return same;
}

std::string ShellContext::emptyWord() const {
    if (lost_ || pending() || top().kind == PARAMETER) return {};
    std::string text;
    if (top().state == OUTSIDE || top().state == SINGLE) text = "''";
    else if (top().state == DOUBLE) text = "\"\"";
    else return {};
    text = escapeForBackquote(text);
    ShellContext probe = *this;
    probe.feed(text);
    if (!probe.sameLevelsAs(*this) || probe.top().state != top().state) return {};
    return text;
}

bool ShellContext::insideQuotes() const {
    const State s = top().state;
    return !lost_ && (s == SINGLE || s == DOUBLE || s == DOLLAR_SINGLE);
}

}  // namespace sys
