// The proof writer (see Proof.h). Numbers in the binary forms are variable-length: 7 bits a
// byte, least significant first, the high bit on every byte but the last; a signed value x is
// written as 2|x| + (x < 0). Literals are DIMACS numbers (variable v is v + 1).
#include "core/Proof.h"
#include "core/ProofChecker.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Ostrel {

// Turns clause additions and removals into proof lines, in text or binary form and with or without
// LRAT ids and hints, and hands each step to a checker when one is attached. While the input is
// still being read, steps are only queued in kept_. endInput writes them out in order, and later
// steps go straight through writeAdd and writeRemove into the buffer. flush empties the buffer
// into a plain descriptor or a gzip stream. The first write error sticks in failed_, and close
// reports it. A silent proof feeds the checker alone and has no buffer.
Proof::Proof()
    : on_write_error(nullptr),
      checker_(nullptr),
      silent_(false),
      buf_(nullptr),
      pos_(0),
      fd_(-1),
      gz_(nullptr),
      path_(nullptr),
      lrat_(false),
      binary_(true),
      failed_(false),
      in_input_(true),
      inputs_(0),
      next_(kDerived),
      last_added_(0),
      fresh_(0)
{
}

Proof::~Proof()
{
    // Closing comes before the frees because it may still replay queued steps and flush buf_.
    if (fd_ >= 0 || gz_ != nullptr) close();
    free(buf_);
    free(path_);
}

static bool endsWith(const char* s, const char* suffix)
{
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && strcmp(s + n - m, suffix) == 0;
}

bool Proof::open(const char* path, bool lrat, bool binary)
{
    lrat_ = lrat;
    binary_ = binary;
    path_ = strdup(path);
    buf_ = (char*)malloc(kBufferSize);
    if (path_ == nullptr || buf_ == nullptr) return false;

    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd_ < 0) return false;
    if (endsWith(path, ".gz")) {
        gz_ = gzdopen(fd_, "wb");
        // A failed gzdopen leaves the descriptor open, so it is closed here, and fd_ is reset to
        // keep the destructor from closing it again.
        if (gz_ == nullptr) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        fd_ = -1;  // owned by the gzip stream now
    }
    return true;
}

bool Proof::openSilent(bool lrat)
{
    lrat_ = lrat;
    binary_ = true;
    silent_ = true;
    // With nothing to write there is nothing to queue, so close has no steps to replay into the
    // missing buffer.
    in_input_ = false;
    path_ = strdup("");
    return path_ != nullptr;
}

//-------------------------------------------------------------------------------------------------
// Output.

bool Proof::writeOut(const char* data, int size)
{
    if (gz_ != nullptr) return size == 0 || gzwrite(gz_, data, (unsigned)size) == size;
    // write may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is retried, while a return of 0 counts as failure and so cannot loop
    // forever.
    while (size > 0) {
        ssize_t n = ::write(fd_, data, (size_t)size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n, size -= (int)n;
    }
    return true;
}

void Proof::fail()
{
    // The flag is set before the callback runs, so the callback is called at most once, even if it
    // leads back here.
    if (failed_) return;
    failed_ = true;
    if (on_write_error != nullptr) on_write_error(*this);
}

bool Proof::flush()
{
    if (!failed_ && (fd_ >= 0 || gz_ != nullptr) && !writeOut(buf_, pos_)) fail();
    // The position is reset even after a failure: later steps can still be formatted, and their
    // bytes are dropped.
    pos_ = 0;
    return !failed_;
}

bool Proof::close()
{
    // Queued steps must reach the buffer before the last flush.
    if (in_input_) endInput();
    flush();
    if (gz_ != nullptr) {
        // gzclose writes out what zlib still holds, so an error may show up only here.
        if (gzclose(gz_) != Z_OK && !failed_) fail();
        gz_ = nullptr;
    } else if (fd_ >= 0) {
        if (::close(fd_) != 0 && !failed_) fail();
        fd_ = -1;
    }
    return !failed_;
}

// A 64-bit value needs at most 10 groups of 7 bits. For example, 300 gives the bytes 172 (44 with
// the high bit) and 2.
void Proof::putNumber(uint64_t x)
{
    room(10);
    while (x > 127) {
        buf_[pos_++] = (char)((x & 127) | 128);
        x >>= 7;
    }
    buf_[pos_++] = (char)x;
}

void Proof::putText(int64_t x)
{
    room(22);
    char digits[20];
    int n = 0;
    // Adding 1 before negating keeps the most negative int64_t from overflowing.
    uint64_t u = x < 0 ? (uint64_t)(-(x + 1)) + 1 : (uint64_t)x;
    if (x < 0) buf_[pos_++] = '-';
    do {
        digits[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (n > 0) buf_[pos_++] = digits[--n];
    buf_[pos_++] = ' ';
}

void Proof::putLit(Lit p)
{
    if (binary_)
        putNumber((uint64_t)toInt(p) + 2);
    else
        putText(sign(p) ? -(int64_t)(var(p) + 1) : (int64_t)(var(p) + 1));
}

// The kNegative bit marks a negative id and is stripped before the mapping to the file's
// numbering. External id 5 with the bit set is written as 11 in binary and as -5 in text.
void Proof::putId(uint64_t id)
{
    const bool negative = (id & kNegative) != 0;
    id = external(id & ~kNegative);
    if (binary_)
        putNumber(2 * id + negative);
    else
        putText(negative ? -(int64_t)id : (int64_t)id);
}

int Proof::freshVar(int nvars)
{
    // Numbers handed out never repeat and are never below nvars: with 10 variables the first calls
    // give 10 and 11, and a later call with 20 gives 20.
    if (fresh_ < nvars) fresh_ = nvars;
    return fresh_++;
}

void Proof::writeAdd(uint64_t id, const Lit* lits, int n, const uint64_t* hints, int nh)
{
    room(2);
    if (binary_) putByte('a');
    if (lrat_) putId(id);
    for (int i = 0; i < n; i++) putLit(lits[i]);
    room(3);
    if (binary_)
        putByte(0);
    else if (lrat_)
        putByte('0'), putByte(' ');
    else
        putByte('0'), putByte('\n');
    if (lrat_) {
        for (int i = 0; i < nh; i++) putId(hints[i]);
        room(2);
        if (binary_)
            putByte(0);
        else
            putByte('0'), putByte('\n');
        // Kept for the deletion lines of text LRAT, which begin with an id.
        last_added_ = external(id);
    }
}

void Proof::writeRemove(uint64_t id, const Lit* lits, int n)
{
    room(3);
    if (lrat_) {
        if (binary_)
            putByte('d');
        else
            putText((int64_t)last_added_), room(2), putByte('d'), putByte(' ');
        // In LRAT the id alone names the clause; without it the literals must be listed.
        putId(id);
    } else {
        if (binary_)
            putByte('d');
        else
            putByte('d'), putByte(' ');
        for (int i = 0; i < n; i++) putLit(lits[i]);
    }
    room(2);
    if (binary_)
        putByte(0);
    else
        putByte('0'), putByte('\n');
}

//-------------------------------------------------------------------------------------------------
// Steps.

void Proof::checkInput(uint64_t id, const Lit* lits, int n)
{
    if (checker_ == nullptr) return;
    dimacs_.clear();
    for (int i = 0; i < n; i++) dimacs_.push(sign(lits[i]) ? -(var(lits[i]) + 1) : var(lits[i]) + 1);
    checker_->input(id, n ? &dimacs_[0] : nullptr, n);
}

void Proof::feedAdd(uint64_t id, const Lit* lits, int n, const uint64_t* hints, int nh)
{
    dimacs_.clear();
    for (int i = 0; i < n; i++) dimacs_.push(sign(lits[i]) ? -(var(lits[i]) + 1) : var(lits[i]) + 1);
    checker_->add(id, n ? &dimacs_[0] : nullptr, n, hints, nh);
}

// Test builds can spoil one derived step on purpose (BRIVANE_PROOF_FAULT=k spoils the k-th:
// its last hint goes, or its first literal flips when it has none), to show that the checker
// refuses it.
#ifndef NDEBUG
static uint64_t faultStep()
{
    static const uint64_t k = getenv("BRIVANE_PROOF_FAULT") ? strtoull(getenv("BRIVANE_PROOF_FAULT"), nullptr, 10) : 0;
    return k;
}
#endif

void Proof::spoilForTest(uint64_t step, const Lit*& lits, int n, int& nh, vec<Lit>& scratch)
{
#ifndef NDEBUG
    if (faultStep() == 0 || step != faultStep()) return;
    if (nh > 1) {
        nh--;
    } else if (n > 0) {
        scratch.clear();
        for (int i = 0; i < n; i++) scratch.push(i == 0 ? ~lits[0] : lits[i]);
        // lits now points into scratch, so the caller's clause stays unchanged and scratch must
        // outlive the step.
        lits = &scratch[0];
    }
#else
    (void)step, (void)lits, (void)n, (void)nh, (void)scratch;
#endif
}

uint64_t Proof::add(const Lit* lits, int n, const uint64_t* hints, int nh)
{
    uint64_t id = next_++;
    spoilForTest(id - kDerived + 1, lits, n, nh, faulty_);
    // The checker gets the hints even when the file format leaves them out, and gets the step at
    // once even while the output is queued.
    if (checker_ != nullptr) feedAdd(id, lits, n, hints, nh);
    if (silent_) return id;
    if (in_input_) {
        // A queued addition is laid out as 0, id, n, the literals, the hint count and the hints;
        // endInput must read the same order. The id is stored in its internal form and mapped only
        // when written.
        kept_.push(0);
        kept_.push(id);
        kept_.push((uint64_t)n);
        for (int i = 0; i < n; i++) kept_.push((uint64_t)toInt(lits[i]));
        kept_.push(lrat_ ? (uint64_t)nh : 0);
        if (lrat_)
            for (int i = 0; i < nh; i++) kept_.push(hints[i]);
    } else
        writeAdd(id, lits, n, lrat_ ? hints : nullptr, lrat_ ? nh : 0);
    return id;
}

void Proof::remove(uint64_t id, const Lit* lits, int n)
{
    if (checker_ != nullptr) checker_->remove(id);
    if (silent_) return;
    if (in_input_) {
        // A queued removal is 1, id, n and the literals, with no hint count; under LRAT n is 0.
        kept_.push(1);
        kept_.push(id);
        kept_.push(lrat_ ? 0 : (uint64_t)n);
        if (!lrat_)
            for (int i = 0; i < n; i++) kept_.push((uint64_t)toInt(lits[i]));
    } else
        writeRemove(id, lits, lrat_ ? 0 : n);
}

void Proof::endInput()
{
    if (!in_input_) return;
    in_input_ = false;
    vec<Lit> lits;
    for (int k = 0; k < kept_.size();) {
        uint64_t kind = kept_[k++];
        uint64_t id = kept_[k++];
        int n = (int)kept_[k++];
        lits.clear();
        for (int i = 0; i < n; i++) lits.push(toLit((int)kept_[k++]));
        if (kind == 0) {
            int nh = (int)kept_[k++];
            writeAdd(id, n ? &lits[0] : nullptr, n, nh ? &kept_[k] : nullptr, nh);
            // The hints were passed in place, so the index skips them to reach the next record.
            k += nh;
        } else
            writeRemove(id, n ? &lits[0] : nullptr, n);
    }
    kept_.clear(true);
}

}  // namespace Ostrel
