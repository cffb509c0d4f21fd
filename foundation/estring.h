#pragma once
// Estring: the program's one dynamic string. NUL-terminated 8-bit text in the
// process code page with a 21-byte inline buffer, so the many short names of a
// file manager need no heap block. Comparisons ignore the case of ASCII letters.
//
// Growth rules (callers and tests rely on them): construction takes exactly what
// is needed (doubling plus one for copies of texts over 20 bytes), assignment adds
// 30 % head-room, appending doubles. The buffer never shrinks.

#include <cstdint>

class Estring {
public:
    static constexpr unsigned inlineSize = 21;

    Estring();
    explicit Estring(unsigned reserve);           // room for `reserve` bytes of text
    Estring(const char* plain);                   // null gives the empty string
    Estring(const Estring& other);
    Estring(Estring&& other) noexcept;
    explicit Estring(int32_t number);
    Estring(int count, char fill);                // `count` copies of one byte
    ~Estring();

    static Estring fromNumber(int64_t value, int radix = 10);

    Estring& operator=(const Estring& other);
    Estring& operator=(Estring&& other) noexcept;
    Estring& operator=(const char* plain);
    Estring& operator+=(const Estring& other);
    Estring& operator+=(const char* plain);
    Estring& operator+=(char byte);

    // Indices at or past the capacity reach the last byte of the buffer.
    char& operator[](unsigned i) { return text[i >= capacity ? capacity - 1 : i]; }
    const char& operator[](unsigned i) const { return text[i >= capacity ? capacity - 1 : i]; }
    char& operator[](int i) { return (*this)[static_cast<unsigned>(i)]; }
    const char& operator[](int i) const { return (*this)[static_cast<unsigned>(i)]; }
    char& operator[](unsigned long i) { return (*this)[static_cast<unsigned>(i > capacity ? capacity : i)]; }
    const char& operator[](unsigned long i) const { return (*this)[static_cast<unsigned>(i > capacity ? capacity : i)]; }
    operator const char*() const { return text; }
    const char* c_str() const { return text; }

    int length() const;
    bool empty() const { return text[0] == 0; }
    int find(char byte) const;
    int findLast(char byte) const;

    Estring left(int n) const;
    Estring mid(unsigned pos, unsigned count = 0) const;
    Estring right(unsigned n) const;
    Estring trimRight() const;
    Estring trimLeft() const;
    Estring trim() const;
    Estring padRight(unsigned width) const;
    Estring padLeft(unsigned width) const;
    Estring upper() const;
    Estring lower() const;
    Estring dropRight(unsigned n) const;
    Estring withBackslash() const;
    Estring withoutBackslash() const;

    unsigned bufferCapacity() const { return capacity; }
    bool isInline() const { return text == inlineBuffer; }

    // Case-insensitive for A-Z only; -1, 0 or 1.
    static int compare(const char* a, const char* b);

    char* text;             // never null; inlineBuffer or a heap block
    uint32_t capacity;      // usable bytes at text, the NUL included
    char inlineBuffer[inlineSize];

private:
    void takeBlock(unsigned newCapacity);   // fresh block, contents not kept
    void growKeeping(unsigned newCapacity);
    void assign(const char* src, unsigned len);
    void append(const char* src, unsigned len);
};

Estring operator+(const Estring& a, const Estring& b);
Estring operator+(const Estring& a, const char* b);
Estring operator+(const char* a, const Estring& b);

inline bool operator==(const Estring& a, const Estring& b) { return Estring::compare(a.text, b.text) == 0; }
inline bool operator!=(const Estring& a, const Estring& b) { return Estring::compare(a.text, b.text) != 0; }
inline bool operator<(const Estring& a, const Estring& b) { return Estring::compare(a.text, b.text) < 0; }
inline bool operator>(const Estring& a, const Estring& b) { return Estring::compare(a.text, b.text) > 0; }
inline bool operator<=(const Estring& a, const Estring& b) { return Estring::compare(a.text, b.text) <= 0; }
inline bool operator>=(const Estring& a, const Estring& b) { return Estring::compare(a.text, b.text) >= 0; }
inline bool operator==(const Estring& a, const char* b) { return Estring::compare(a.text, b) == 0; }
inline bool operator!=(const Estring& a, const char* b) { return Estring::compare(a.text, b) != 0; }
inline bool operator<(const Estring& a, const char* b) { return Estring::compare(a.text, b) < 0; }
inline bool operator>(const Estring& a, const char* b) { return Estring::compare(a.text, b) > 0; }
inline bool operator<=(const Estring& a, const char* b) { return Estring::compare(a.text, b) <= 0; }
inline bool operator>=(const Estring& a, const char* b) { return Estring::compare(a.text, b) >= 0; }
