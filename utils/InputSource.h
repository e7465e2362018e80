// The bytes of an input formula: a file, a descriptor (standard input) or a block in memory,
// plain or compressed. The format is told by the leading bytes, never by the file name, and
// compressed input is decompressed straight into the caller's buffer.
#ifndef Ostrel_InputSource_h
#define Ostrel_InputSource_h

#include <cstddef>
#include <cstdint>

#include <zlib.h>

namespace Ostrel {

enum class InputFormat { Plain, Gzip, Xz, Lzma, Bzip2 };

class InputSource;

// A decompressor over the compressed bytes of a source (see InputSource::nextChunk).
class Decoder {
public:
    virtual ~Decoder() {}
    // Writes up to cap bytes of text to out. Returns the count (0 at the end of the data), -1
    // on an error (recorded in the source), or notThisFormat when the leading bytes only
    // looked like this format and the decoder refused its header.
    virtual int decode(InputSource& src, unsigned char* out, int cap) = 0;
    static const int notThisFormat = -2;
};

// One factory per format; nullptr when the format is not built into this program.
Decoder* newGzipDecoder();
Decoder* newXzDecoder();
Decoder* newLzmaDecoder();
Decoder* newBzip2Decoder();

class InputSource {
public:
    enum Error { NoError, ReadFailed, OutOfMemory, NotBuiltIn };

    InputSource();
    // A zlib stream handle opened by the caller (not owned, not closed): read through zlib.
    explicit InputSource(gzFile handle);
    ~InputSource();

    // Opens a file for reading; false (errno set) when it cannot be opened.
    bool open(const char* path);
    // Reads an open descriptor (standard input), which is not closed.
    void attach(int fd);
    // Reads bytes in memory (not copied; they must outlive the source).
    void attachMemory(const uint8_t* data, size_t len);
    void close();

    // Up to cap bytes of the text: the count, 0 at the end, -1 on an error (see error()).
    int read(unsigned char* out, int cap);

    Error error() const { return error_; }
    // Known after the first read.
    InputFormat format() const { return format_; }

    // Memory a decoder may take for its dictionary (xz, lzma); a stream that needs more is
    // reported as out of memory. Unbounded in the program; the fuzz target bounds it.
    static uint64_t decoder_memory_limit;

    static const char* formatName(InputFormat f);
    static bool builtIn(InputFormat f);
    // The format the leading bytes announce. 'whole' tells that the bytes are all the input,
    // so that a short input can still be recognised as the start of a compressed stream.
    static InputFormat detect(const unsigned char* head, size_t len, bool whole);

    // For decoders: the next block of compressed bytes, the first one beginning at the start
    // of the input. Returns its length, 0 at the end of the input, or -1 on a read error.
    long nextChunk(const unsigned char*& data);
    void fail(Error e)
    {
        if (error_ == NoError) error_ = e;
    }

private:
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    long rawRead(unsigned char* dst, size_t n);
    bool start();
    int readPlain(unsigned char* out, int cap);

    int fd;
    bool owns_fd;
    gzFile gz;
    const uint8_t* mem;
    size_t mem_len;
    size_t mem_pos;  // what the plain reading has handed out
    bool mem_taken;

    static const size_t head_size = 13;  // enough for every magic and the lzma header
    unsigned char head[head_size];       // the leading bytes, read for the detection
    size_t head_len;
    unsigned char* chunk;  // compressed bytes read from the descriptor after the leading ones
    bool at_eof;           // the descriptor reported its end
    bool head_given;       // the leading bytes went to the reader (plain) or a decoder
    int chunks_given;
    bool started;
    InputFormat format_;
    Decoder* decoder;
    Error error_;
};

}  // namespace Ostrel

#endif
