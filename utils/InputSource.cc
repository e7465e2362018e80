/*
 * Delivers input bytes from a zlib handle, a memory block or a file descriptor. Without a zlib
 * handle, the first read runs start, which picks a format from the leading bytes and creates a
 * decoder unless the input is plain. Later reads go through readPlain or let the decoder fill the
 * caller's buffer, and the decoder pulls its compressed blocks back through nextChunk. Both routes
 * share head_given and at_eof, so bytes consumed by detection are still delivered first. A
 * recorded error stays until close, which open, attach and attachMemory call before taking a new
 * input.
 */
#include "utils/InputSource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "mtl/XAlloc.h"

namespace Ostrel {

// Compressed bytes are read in blocks of this size; the text goes straight to the caller.
static const size_t chunk_size = 1 << 18;

// Shared by all sources and read when an xz or lzma decoder sets itself up, so a change does not
// reach one already running.
uint64_t InputSource::decoder_memory_limit = UINT64_MAX;

InputSource::InputSource()
    : fd(-1), owns_fd(false), gz(nullptr), mem(nullptr), mem_len(0), mem_pos(0), mem_taken(false), head_len(0), chunk(nullptr),
      at_eof(false), head_given(false), chunks_given(0), started(false), format_(InputFormat::Plain), decoder(nullptr),
      error_(NoError)
{
}

// With gz set, read bypasses detection, so format() stays Plain even if zlib is decompressing.
InputSource::InputSource(gzFile handle) : InputSource() { gz = handle; }

InputSource::~InputSource() { close(); }

bool InputSource::open(const char* path)
{
    close();
    fd = ::open(path, O_RDONLY);
    owns_fd = fd >= 0;
    return fd >= 0;
}

void InputSource::attach(int d)
{
    close();
    fd = d;
}

void InputSource::attachMemory(const uint8_t* data, size_t len)
{
    static const uint8_t nothing = 0;
    close();
    // A non-null mem is what selects memory input elsewhere, so null data becomes an empty block
    // at a real address.
    mem = data != nullptr ? data : &nothing;
    mem_len = data != nullptr ? len : 0;
}

void InputSource::close()
{
    // Everything is reset as well as released, since the object can be reopened and the destructor
    // calls this again.
    delete decoder;
    decoder = nullptr;
    ::free(chunk);
    chunk = nullptr;
    if (owns_fd) ::close(fd);
    fd = -1;
    owns_fd = false;
    gz = nullptr;
    mem = nullptr;
    mem_len = 0;
    mem_pos = 0;
    mem_taken = false;
    head_len = 0;
    at_eof = false;
    head_given = false;
    chunks_given = 0;
    started = false;
    format_ = InputFormat::Plain;
    error_ = NoError;
}

const char* InputSource::formatName(InputFormat f)
{
    switch (f) {
    case InputFormat::Gzip: return "gzip";
    case InputFormat::Xz: return "xz";
    case InputFormat::Lzma: return "lzma";
    case InputFormat::Bzip2: return "bzip2";
    default: return "plain";
    }
}

static Decoder* newDecoder(InputFormat f)
{
    switch (f) {
    case InputFormat::Gzip: return newGzipDecoder();
    case InputFormat::Xz: return newXzDecoder();
    case InputFormat::Lzma: return newLzmaDecoder();
    case InputFormat::Bzip2: return newBzip2Decoder();
    default: return nullptr;
    }
}

bool InputSource::builtIn(InputFormat f)
{
    if (f == InputFormat::Plain) return true;
    Decoder* d = newDecoder(f);
    delete d;
    return d != nullptr;
}

static bool startsWith(const unsigned char* head, size_t len, bool whole, const unsigned char* magic, size_t n)
{
    // A head shorter than the magic counts only when it is the whole input: a lone 0x1F is then
    // taken for gzip. Zero bytes match nothing, so empty input is plain.
    if (len < n && !whole) return false;
    size_t k = len < n ? len : n;
    return k > 0 && memcmp(head, magic, k) == 0;
}

// gzip and xz begin with a byte that no text has, so even a cut start of their magic names
// them (the decoder then reports the cut input). bzip2's "BZh" is text and must be whole. The
// lzma header has no magic beyond its first bytes: the decoder checks the header, and input
// whose header it refuses is read as text.
InputFormat InputSource::detect(const unsigned char* head, size_t len, bool whole)
{
    static const unsigned char gzip_magic[] = {0x1F, 0x8B};
    static const unsigned char xz_magic[] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};
    static const unsigned char bzip2_magic[] = {0x42, 0x5A, 0x68};
    static const unsigned char lzma_start[] = {0x5D, 0x00, 0x00};
    if (startsWith(head, len, whole, gzip_magic, sizeof(gzip_magic))) return InputFormat::Gzip;
    if (startsWith(head, len, whole, xz_magic, sizeof(xz_magic))) return InputFormat::Xz;
    if (len >= sizeof(bzip2_magic) && memcmp(head, bzip2_magic, sizeof(bzip2_magic)) == 0) return InputFormat::Bzip2;
    if (len >= sizeof(lzma_start) && memcmp(head, lzma_start, sizeof(lzma_start)) == 0) return InputFormat::Lzma;
    return InputFormat::Plain;
}

long InputSource::rawRead(unsigned char* dst, size_t n)
{
    for (;;) {
        ssize_t got = ::read(fd, dst, n);
        if (got >= 0) {
            if (got == 0) at_eof = true;
            return (long)got;
        }
        if (errno != EINTR) {
            fail(ReadFailed);
            return -1;
        }
    }
}

// Reads the leading bytes (a descriptor cannot be rewound, so they are kept) and chooses the
// decoder. False when the input cannot be read in its format.
bool InputSource::start()
{
    started = true;
    if (mem != nullptr)
        format_ = detect(mem, mem_len, true);
    else {
        // A pipe may return fewer bytes than asked, say 5 and then 8, so reading goes on until the
        // head is full or the input ends.
        while (head_len < head_size && !at_eof) {
            long got = rawRead(head + head_len, head_size - head_len);
            if (got < 0) return false;
            head_len += (size_t)got;
        }
        format_ = detect(head, head_len, at_eof);
    }
    if (format_ == InputFormat::Plain) return true;
    decoder = newDecoder(format_);
    if (decoder == nullptr) {
        fail(NotBuiltIn);
        return false;
    }
    return true;
}

long InputSource::nextChunk(const unsigned char*& data)
{
    if (error_ != NoError) return -1;
    if (mem != nullptr) {
        if (mem_taken) return 0;
        mem_taken = true;
        chunks_given++;
        data = mem;
        return (long)mem_len;
    }
    if (!head_given) {
        head_given = true;
        if (head_len > 0) {
            chunks_given++;
            data = head;
            return (long)head_len;
        }
    }
    if (at_eof) return 0;
    // Allocated on first need and overwritten by each later call, so a decoder must use up one
    // block before asking for the next.
    if (chunk == nullptr) chunk = (unsigned char*)xrealloc(nullptr, chunk_size);
    long got = rawRead(chunk, chunk_size);
    if (got > 0) chunks_given++;
    data = chunk;
    return got;
}

int InputSource::readPlain(unsigned char* out, int cap)
{
    if (mem != nullptr) {
        size_t n = mem_len - mem_pos;
        if (n > (size_t)cap) n = (size_t)cap;
        memcpy(out, mem + mem_pos, n);
        mem_pos += n;
        return (int)n;
    }
    int n = 0;
    if (!head_given) {
        head_given = true;
        memcpy(out, head, head_len);
        n = (int)head_len;
    }
    // At most one read per call, so the count may be below cap without the input having ended.
    if (n < cap && !at_eof) {
        long got = rawRead(out + n, (size_t)(cap - n));
        if (got < 0) return -1;
        n += (int)got;
    }
    return n;
}

int InputSource::read(unsigned char* out, int cap)
{
    if (gz != nullptr) {
        int got = gzread(gz, out, (unsigned)cap);
        int errnum = Z_OK;
        // gzread can also return 0 for a truncated stream; only gzerror tells that from a clean
        // end.
        if (got <= 0) gzerror(gz, &errnum);
        if (got < 0 || errnum != Z_OK) {
            fail(errnum == Z_MEM_ERROR ? OutOfMemory : ReadFailed);
            return -1;
        }
        return got;
    }
    if (error_ != NoError) return -1;
    if (!started && !start()) return -1;
    if (decoder == nullptr) return readPlain(out, cap);
    int got = decoder->decode(*this, out, cap);
    if (got != Decoder::notThisFormat) return got;
    // The leading bytes only resembled a header: read everything as text, from the start.
    delete decoder;
    decoder = nullptr;
    format_ = InputFormat::Plain;
    // Going back works only while the decoder has had at most one block, which is still held in
    // head or mem. With a descriptor, readPlain then copies the 13 head bytes again and continues
    // from offset 13. A second block has moved the descriptor past bytes that readPlain could not
    // recover.
    if (chunks_given > 1) {
        fail(ReadFailed);
        return -1;
    }
    head_given = false;
    mem_taken = false;
    return readPlain(out, cap);
}

}  // namespace Ostrel
