#pragma once
// Where a word lands in a POSIX shell command that is being written piece by
// piece: outside quotes, inside '...', "...", $'...', a comment, a $(...)
// or `...` command substitution, after a pending backslash or "$". The
// command's text is fed in as it is written; a word put in at the current
// point is written so that the shell reads it back as exactly that text,
// never as code, wherever the point is.
//
// The state followed is the POSIX shell's (dash, bash, zsh agree on it). A
// few constructs are not followed (a backquote nested with \`, "case" inside
// $(...) whose ")" would end it for a simple count, a here-document, "\'"
// inside $'...' or '...', quotes or $(...) inside ${...}, where shells
// differ): after one of them only words that need no quoting anywhere can be
// put in. Inside ${...} only its end is followed, and only such words go in.
#include <string>
#include <vector>

namespace sys {

class ShellContext {
public:
    ShellContext();

    // Text the shell will read next, in order (literal text of the command and
    // the words put in alike).
    void feed(const std::string& text);

    // `word` written for the current point, to be fed after. False when the
    // point is not followed and the word holds a character that would need
    // quoting (then `out` is empty).
    bool quote(const std::string& word, std::string& out) const;

    // Text the shell reads as nothing at the current point, inside a word
    // already begun: a pair of quotes that ends a name some reader before
    // the shell may be scanning (a "%NAME" reference). Empty where there is
    // none that leaves the shell where it was.
    std::string emptyWord() const;

    // The current point is inside quotes ('...', "...", $'...').
    bool insideQuotes() const;

private:
    enum State : unsigned char { OUTSIDE, SINGLE, DOUBLE, DOLLAR_SINGLE, COMMENT };
    enum Kind : unsigned char { COMMAND, SUBSTITUTION, BACKQUOTE, PARAMETER };
    struct Level {
        Kind kind = COMMAND;
        State state = OUTSIDE;
        bool wordStart = true;   // a "#" here begins a comment
        bool backslash = false;  // the next character is escaped (in '...': only noted)
        bool dollar = false;     // a "$" waits for what follows it
        bool less = false;       // the last character was an unquoted "<"
        int parens = 0;          // open "(" inside a $(...), "{" inside a ${...}
        std::string word;        // the unquoted word so far (to notice "case")
    };

    void feedRaw(char c);
    void deliver(char c);
    void endWord(Level& l);
    void push(Kind kind);
    void pop();
    Level& top() { return levels_.back(); }
    const Level& top() const { return levels_.back(); }
    int backquoteLevel() const;
    bool pending() const;
    std::string forState(const std::string& word) const;
    std::string escapeForBackquote(const std::string& text) const;
    bool sameLevelsAs(const ShellContext& before) const;

    std::vector<Level> levels_;
    bool rawBackslash_ = false;   // a "\" inside `...`, before the backquote's own unescaping
    bool hereDocument_ = false;   // a "<<" was met: its lines would follow the next line feed
    bool lost_ = false;           // a construct that is not followed was met
};

}  // namespace sys
