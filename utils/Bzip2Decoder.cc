// bzip2 input through libbz2, writing into the reader's buffer. Without the library (the
// build did not find it) the format is reported as not built in.
#include "utils/InputSource.h"

#ifdef BRIVANE_HAVE_BZIP2

#include <cstring>

#include <bzlib.h>

namespace Ostrel {

namespace {

class Bzip2Decoder : public Decoder {
    bz_stream b;
    bool ready = false;
    bool input_done = false;
    bool ended = false;

public:
    Bzip2Decoder() { memset(&b, 0, sizeof(b)); }
    ~Bzip2Decoder() override
    {
        if (ready) BZ2_bzDecompressEnd(&b);
    }

    // Parallel compressors write several streams one after the other: each "BZh" after the end
    // of a stream starts a new one; other bytes after a stream are ignored, as the bzip2 tool
    // does. Input that ends inside a stream is a read error.
    int decode(InputSource& src, unsigned char* out, int cap) override
    {
        if (ended) return 0;
        if (!ready && !init(src)) return -1;
        b.next_out = (char*)out;
        b.avail_out = (unsigned)cap;
        while (b.avail_out > 0) {
            if (b.avail_in == 0 && !input_done && !fetch(src)) return -1;
            unsigned before_in = b.avail_in, before_out = b.avail_out;
            int r = BZ2_bzDecompress(&b);
            if (r == BZ_STREAM_END) {
                if (b.avail_in == 0 && !input_done && !fetch(src)) return -1;
                if (b.avail_in > 0 && startsStream()) {
                    char* next_in = b.next_in;
                    unsigned avail_in = b.avail_in;
                    BZ2_bzDecompressEnd(&b);
                    ready = false;
                    if (!init(src)) return -1;
                    b.next_in = next_in;
                    b.avail_in = avail_in;
                    continue;
                }
                ended = true;
                break;
            }
            if (r == BZ_MEM_ERROR) {
                src.fail(InputSource::OutOfMemory);
                return -1;
            }
            bool stuck = input_done && b.avail_in == before_in && b.avail_out == before_out;
            if (r != BZ_OK || stuck) {
                src.fail(InputSource::ReadFailed);
                return -1;
            }
        }
        return cap - (int)b.avail_out;
    }

private:
    bool init(InputSource& src)
    {
        char* next_out = b.next_out;
        unsigned avail_out = b.avail_out;
        int r = BZ2_bzDecompressInit(&b, 0, 0);
        if (r != BZ_OK) {
            src.fail(r == BZ_MEM_ERROR ? InputSource::OutOfMemory : InputSource::ReadFailed);
            return false;
        }
        b.next_out = next_out;
        b.avail_out = avail_out;
        ready = true;
        return true;
    }

    bool startsStream() const
    {
        static const char magic[] = "BZh";
        for (unsigned i = 0; i < 3 && i < b.avail_in; i++)
            if (b.next_in[i] != magic[i]) return false;
        return true;
    }

    bool fetch(InputSource& src)
    {
        const unsigned char* data = nullptr;
        long n = src.nextChunk(data);
        if (n < 0) return false;
        if (n == 0) input_done = true;
        b.next_in = (char*)data;
        b.avail_in = (unsigned)n;
        return true;
    }
};

}  // namespace

Decoder* newBzip2Decoder() { return new Bzip2Decoder(); }

}  // namespace Ostrel

#else

namespace Ostrel {
Decoder* newBzip2Decoder() { return nullptr; }
}  // namespace Ostrel

#endif
