#pragma once
// File-name patterns: * ? [set] {alt,alt}. Letters compare without regard to
// case (ASCII letters only, unless ExactCaseNames below says otherwise) and the
// whole name must be consumed.
//
// [set]: "^" right after "[" negates; a later "^" flips the sense for the
// members after it (a later member that holds the character decides); "a-z" is a
// range and a "-" just before "]" runs to character 255. Without a closing "]"
// the "[" is an ordinary character.
// {a,b}: each alternative is matched character by character ("?" and sets work,
// "*" is ordinary) and then the rest of the pattern; when none leads to a match,
// or no "}" follows, the "{" is an ordinary character.
bool wildcardMatch(const char* pattern, const char* name);

// While one lives, letters compare exactly on the calling thread (a file
// search that counts case in names); the previous rule comes back after it.
class ExactCaseNames {
public:
    explicit ExactCaseNames(bool on);
    ~ExactCaseNames();
    ExactCaseNames(const ExactCaseNames&) = delete;
    ExactCaseNames& operator=(const ExactCaseNames&) = delete;

private:
    bool saved_;
};
