// Buffered byte source over an input source (plain or compressed) and the lexical
// helpers shared by the DIMACS reader and the model checker.
#ifndef Ostrel_ParseUtils_h
#define Ostrel_ParseUtils_h

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <zlib.h>

#include "mtl/XAlloc.h"
#include "utils/InputSource.h"

namespace Ostrel {

//-------------------------------------------------------------------------------------------------
// A request to end the process with a status (a syntax error in the input, an option error or
// a help request), raised instead of calling exit() so that library code never ends an
// embedding program; the program catches it and exits with the status after its message.
struct ExitRequest {
    int status;
};

// Syntax errors raise an ExitRequest. A test or fuzz target may install a hook that leaves by
// an exception of its own instead, so that it can observe the error.

extern void (*syntax_error_hook)(int status);

[[noreturn]] void syntaxErrorExit(int status);

// Raised when the byte source reports a read error (a directory, a truncated or corrupt
// compressed stream, a format not built in): the input is not whole, so it must not be taken
// for the formula. The source tells which error it was.
struct StreamReadError {};

//-------------------------------------------------------------------------------------------------
// A look-ahead buffer of 1 MiB over an input source (not owned), or over a zlib stream handle
// opened by the caller.

static const int buffer_size = 1048576;

class StreamBuffer {
    InputSource wrapped;  // used when a zlib handle is given
    InputSource& in;
    unsigned char* buf;
    int pos;
    int size;
    bool failed_;

    void assureLookahead()
    {
        if (pos >= size) {
            pos = 0;
            size = in.read(buf, buffer_size);
            if (size < 0) {
                size = 0;
                failed_ = true;
            }
        }
    }

    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

public:
    explicit StreamBuffer(InputSource& i) : in(i), buf(nullptr), pos(0), size(0), failed_(false)
    {
        buf = (unsigned char*)xrealloc(nullptr, buffer_size);
        assureLookahead();
    }
    explicit StreamBuffer(gzFile g) : wrapped(g), in(wrapped), buf(nullptr), pos(0), size(0), failed_(false)
    {
        buf = (unsigned char*)xrealloc(nullptr, buffer_size);
        assureLookahead();
    }
    ~StreamBuffer() { ::free(buf); }

    int operator*() const { return (pos >= size) ? EOF : buf[pos]; }
    void operator++()
    {
        pos++;
        assureLookahead();
    }
    bool failed() const { return failed_; }

    // Direct access for the scanners below: the bytes from the current one to the end of the
    // buffered block, and a move forward within them (refilling at the block's end).
    const unsigned char* cursor() const { return buf + pos; }
    int available() const { return size > pos ? size - pos : 0; }
    void advance(int n)
    {
        pos += n;
        assureLookahead();
    }
};

// The same interface over bytes in memory; used where the input is not a stream (fuzzing).
class MemoryBuffer {
    const unsigned char* data;
    size_t len;
    size_t pos;

public:
    MemoryBuffer(const uint8_t* d, size_t n) : data(d), len(n), pos(0) {}
    int operator*() const { return (pos >= len) ? EOF : data[pos]; }
    void operator++() { pos++; }
    bool failed() const { return false; }

    // The block interface of StreamBuffer: all the bytes form one block.
    const unsigned char* cursor() const { return data + pos; }
    int available() const { return pos < len ? (int)(len - pos) : 0; }
    void advance(int n) { pos += n; }
};

//-------------------------------------------------------------------------------------------------
// Lexical helpers.

template <class B>
static inline bool isEof(B& in)
{
    return *in == EOF;
}

template <class B>
static inline void skipLine(B& in)
{
    for (;;) {
        if (isEof(in)) return;
        if (*in == '\n') {
            ++in;
            return;
        }
        ++in;
    }
}

// Reports an unexpected byte: a read error when the source failed (the byte is then only the
// end of what could be read), otherwise a syntax error with status 3.
template <class B>
[[noreturn]] static void unexpectedChar(B& in, FILE* stream, const char* prefix)
{
    if (in.failed()) throw StreamReadError();
    fprintf(stream, "%sPARSE ERROR! Unexpected char: %c\n", prefix, *in);
    syntaxErrorExit(3);
}

// Magnitude bounds of parseInt: any 32-bit number, or a literal whose code 2*var+1 fits.
static const int64_t int32_magnitude = 2147483647;
static const int64_t literal_magnitude = 1073741824;

// Both scanners work on the buffered block of the source directly (cursor, available,
// advance) rather than one checked byte at a time, refilling at the end of a block.
template <class B>
static inline void skipWhitespace(B& in)
{
    for (;;) {
        const unsigned char* start = in.cursor();
        const unsigned char* end = start + in.available();
        const unsigned char* p = start;
        while (p < end && ((*p >= 9 && *p <= 13) || *p == 32)) p++;
        in.advance((int)(p - start));
        if (p < end || in.available() == 0) return;
    }
}

// Reads one signed decimal number. A number beyond 'limit' in magnitude (-2^31 allowed for
// the 32-bit bound) is a syntax error at the digit that passes it, never a wrapped value.
template <class B>
static int parseInt(B& in, int64_t limit = int32_magnitude)
{
    int64_t val = 0;
    bool neg = false;
    skipWhitespace(in);
    if (*in == '-')
        neg = true, ++in;
    else if (*in == '+')
        ++in;
    if (*in < '0' || *in > '9') unexpectedChar(in, stderr, "");
    const int64_t bound = (neg && limit == int32_magnitude) ? limit + 1 : limit;
    for (;;) {
        const unsigned char* start = in.cursor();
        const unsigned char* end = start + in.available();
        const unsigned char* p = start;
        while (p < end && *p >= '0' && *p <= '9') {
            val = val * 10 + (*p - '0');
            if (val > bound) {
                in.advance((int)(p - start));
                unexpectedChar(in, stderr, "");
            }
            p++;
        }
        in.advance((int)(p - start));
        // A number cut by the end of the block goes on in the next one.
        if (p < end || *in < '0' || *in > '9') break;
    }
    return (int)(neg ? -val : val);
}

// Matches text character by character, advancing after each match; stops at a mismatch.
template <class B>
static bool eagerMatch(B& in, const char* str)
{
    for (; *str != '\0'; ++str, ++in)
        if (*str != *in) return false;
    return true;
}

// Prefix match on a C string: on success the position moves past the text.
static inline bool match(const char*& in, const char* str)
{
    int i;
    for (i = 0; str[i] != '\0'; i++)
        if (in[i] != str[i]) return false;

    in += i;
    return true;
}

}  // namespace Ostrel

#endif
