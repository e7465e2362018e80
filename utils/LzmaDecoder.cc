// xz and the older lzma format through liblzma, writing into the reader's buffer. Without the
// library (the build did not find it) both formats are reported as not built in.
#include "utils/InputSource.h"

#ifdef BRIVANE_HAVE_LZMA

#include <cstdint>

#include <lzma.h>

namespace Ostrel {

namespace {

class LzmaDecoder : public Decoder {
    lzma_stream s = LZMA_STREAM_INIT;
    bool alone;  // the lzma format rather than xz
    bool ready = false;
    bool input_done = false;
    bool ended = false;

public:
    explicit LzmaDecoder(bool alone_format) : alone(alone_format) {}
    ~LzmaDecoder() override { lzma_end(&s); }

    // xz files may hold several streams one after the other (and padding between them); the
    // lzma format holds one. The end of the input is announced to the decoder, which then
    // reports a cut stream as an error.
    int decode(InputSource& src, unsigned char* out, int cap) override
    {
        if (ended) return 0;
        if (!ready) {
            // The automatic decoder checks an lzma header strictly (dictionary and size
            // fields), which is what tells such a file from text that starts alike.
            lzma_ret r = alone ? lzma_auto_decoder(&s, InputSource::decoder_memory_limit, 0)
                                 : lzma_stream_decoder(&s, InputSource::decoder_memory_limit, LZMA_CONCATENATED);
            if (r != LZMA_OK) {
                src.fail(r == LZMA_MEM_ERROR ? InputSource::OutOfMemory : InputSource::ReadFailed);
                return -1;
            }
            ready = true;
        }
        s.next_out = out;
        s.avail_out = (size_t)cap;
        while (s.avail_out > 0) {
            if (s.avail_in == 0 && !input_done) {
                const unsigned char* data = nullptr;
                long n = src.nextChunk(data);
                if (n < 0) return -1;
                if (n == 0) input_done = true;
                s.next_in = data;
                s.avail_in = (size_t)n;
            }
            lzma_ret r = lzma_code(&s, input_done ? LZMA_FINISH : LZMA_RUN);
            if (r == LZMA_STREAM_END) {
                ended = true;
                break;
            }
            if (r == LZMA_OK) continue;
            if (r == LZMA_FORMAT_ERROR && alone && s.total_out == 0) return notThisFormat;
            src.fail((r == LZMA_MEM_ERROR || r == LZMA_MEMLIMIT_ERROR) ? InputSource::OutOfMemory : InputSource::ReadFailed);
            return -1;
        }
        return cap - (int)s.avail_out;
    }
};

}  // namespace

Decoder* newXzDecoder() { return new LzmaDecoder(false); }
Decoder* newLzmaDecoder() { return new LzmaDecoder(true); }

}  // namespace Ostrel

#else

namespace Ostrel {
Decoder* newXzDecoder() { return nullptr; }
Decoder* newLzmaDecoder() { return nullptr; }
}  // namespace Ostrel

#endif
