// gzip input through zlib's inflate, writing into the reader's buffer.
#include <cstring>

#include <zlib.h>

#include "utils/InputSource.h"

namespace Ostrel {

namespace {

class GzipDecoder : public Decoder {
    z_stream z;
    bool ready = false;
    bool input_done = false;
    bool ended = false;

public:
    GzipDecoder() { memset(&z, 0, sizeof(z)); }
    ~GzipDecoder() override
    {
        if (ready) inflateEnd(&z);
    }

    // Concatenated members are read one after the other; bytes after a member that do not
    // begin another are ignored, as the gzip tools do. Input that ends inside a member is a
    // read error.
    int decode(InputSource& src, unsigned char* out, int cap) override
    {
        if (ended) return 0;
        if (!ready) {
            int r = inflateInit2(&z, 16 + MAX_WBITS);
            if (r != Z_OK) {
                src.fail(r == Z_MEM_ERROR ? InputSource::OutOfMemory : InputSource::ReadFailed);
                return -1;
            }
            ready = true;
        }
        z.next_out = out;
        z.avail_out = (uInt)cap;
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && !input_done && !fetch(src)) return -1;
            uInt before_in = z.avail_in, before_out = z.avail_out;
            int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                if (z.avail_in == 0 && !input_done && !fetch(src)) return -1;
                if (z.avail_in > 0 && z.next_in[0] == 0x1F && (z.avail_in < 2 || z.next_in[1] == 0x8B)) {
                    inflateReset(&z);
                    continue;
                }
                ended = true;
                break;
            }
            if (r == Z_MEM_ERROR) {
                src.fail(InputSource::OutOfMemory);
                return -1;
            }
            bool stuck = input_done && z.avail_in == before_in && z.avail_out == before_out;
            if ((r != Z_OK && r != Z_BUF_ERROR) || stuck) {
                src.fail(InputSource::ReadFailed);
                return -1;
            }
        }
        return cap - (int)z.avail_out;
    }

private:
    bool fetch(InputSource& src)
    {
        const unsigned char* data = nullptr;
        long n = src.nextChunk(data);
        if (n < 0) return false;
        if (n == 0) input_done = true;
        z.next_in = (Bytef*)data;
        z.avail_in = (uInt)n;
        return true;
    }
};

}  // namespace

Decoder* newGzipDecoder() { return new GzipDecoder(); }

}  // namespace Ostrel
