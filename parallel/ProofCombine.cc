// The parts of an MPI job's proof and their combination (see ProofCombine.h).
#include "parallel/ProofCombine.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostrel {

static const size_t kPartBuffer = 1 << 20;

ProofPartWriter::ProofPartWriter(uint64_t inputs, int rank, int processes)
    : inputs_(inputs), rank_((uint64_t)rank), processes_((uint64_t)processes)
{
    setForm(true, true);
}

ProofPartWriter::~ProofPartWriter()
{
    if (fd_ >= 0) ::close(fd_);
}

bool ProofPartWriter::openPart(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);  // read back by finish
    buf_.reserve(kPartBuffer + 64);
    return fd_ >= 0;
}

void ProofPartWriter::put(uint64_t x)
{
    while (x > 127) {
        buf_.push_back((char)((x & 127) | 128));
        x >>= 7;
    }
    buf_.push_back((char)x);
}

void ProofPartWriter::drain()
{
    const char* p = buf_.data();
    size_t left = buf_.size();
    while (left > 0 && !bad_ && fd_ >= 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bad_ = true;
            break;
        }
        p += n, left -= (size_t)n;
    }
    bytes_ += buf_.size();
    buf_.clear();
}

uint64_t ProofPartWriter::add(const Lit* lits, int n, const uint64_t* hints, int nh)
{
    uint64_t id = inputs_ + 1 + next_++ * processes_ + rank_;
    buf_.push_back('a');
    put(2 * id);
    for (int i = 0; i < n; i++) put((uint64_t)toInt(lits[i]) + 2);
    buf_.push_back(0);
    // A RAT candidate (the XOR step's definitions) is written odd, as a binary LRAT hint is.
    for (int i = 0; i < nh; i++) put(2 * (hints[i] & ~kNegative) + ((hints[i] & kNegative) ? 1 : 0));
    buf_.push_back(0);
    if (buf_.size() >= kPartBuffer) drain();
    return id;
}

int ProofPartWriter::freshVar(int nvars)
{
    if (fresh_base_ < nvars) fresh_base_ = nvars;
    return fresh_base_ + (int)(fresh_next_++ * (int64_t)processes_ + (int64_t)rank_);
}

bool ProofPartWriter::finish(std::string* contents)
{
    drain();
    if (contents != nullptr && fd_ >= 0 && !bad_) {
        contents->resize((size_t)bytes_);
        size_t at = 0;
        while (at < contents->size()) {
            ssize_t n = ::pread(fd_, &(*contents)[at], contents->size() - at, (off_t)at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                bad_ = true;
                break;
            }
            at += (size_t)n;
        }
    }
    if (fd_ >= 0 && ::close(fd_) != 0) bad_ = true;
    fd_ = -1;
    return !bad_;
}

bool readWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) out.append(chunk, n);
    bool good = !ferror(f);
    fclose(f);
    return good;
}

//-------------------------------------------------------------------------------------------------
// Combination.

namespace {

struct Where {
    uint32_t part;
    uint32_t state = 0;  // 0: not reached, 1: on the path, 2: placed
    uint64_t at;         // offset of the literals in the part
    uint64_t new_id = 0;
};

// A reader of one step's numbers; false at a cut or malformed number.
struct Cursor {
    const std::string& s;
    size_t pos;
    bool get(uint64_t& x)
    {
        x = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos >= s.size()) return false;
            unsigned char b = (unsigned char)s[pos++];
            x |= (uint64_t)(b & 127) << shift;
            if (!(b & 128)) return true;
        }
        return false;
    }
};

// Reads the literals and hints of the step at 'at'; false when malformed.
bool readStep(const std::string& part, size_t at, std::vector<Lit>& lits, std::vector<uint64_t>& hints, size_t* end)
{
    lits.clear(), hints.clear();
    Cursor c{part, at};
    uint64_t x;
    for (;;) {
        if (!c.get(x)) return false;
        if (x == 0) break;
        if (x < 2 || x > ((uint64_t)1 << 32)) return false;
        lits.push_back(toLit((int)(x - 2)));
    }
    for (;;) {
        if (!c.get(x)) return false;
        if (x == 0) break;
        hints.push_back((x & 1) ? (x / 2) | Proof::kNegative : x / 2);  // odd: a RAT candidate
    }
    if (end != nullptr) *end = c.pos;
    return true;
}

}  // namespace

static double threadCpu()
{
    timespec t;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// The steps of all parts by id. The ids of a job are dense (m + 1 + k * P + r), so a table
// indexed by id - m - 1 serves; ids spread wider than that fall back to a hash map.
class StepIndex {
public:
    void build(uint64_t inputs, const std::vector<uint64_t>& ids)
    {
        inputs_ = inputs;
        uint64_t top = 0;
        for (uint64_t id : ids) top = std::max(top, id - inputs);
        dense_ = top <= 4 * (uint64_t)ids.size() + 1024;
        if (dense_) table_.assign(top + 1, 0);
        for (size_t i = 0; i < ids.size(); i++)
            if (dense_)
                table_[ids[i] - inputs] = (uint32_t)i + 1;
            else
                map_[ids[i]] = (uint32_t)i + 1;
    }
    // The step of a derived id, -1 when no part holds it.
    int64_t find(uint64_t id) const
    {
        if (dense_) return id - inputs_ < table_.size() ? (int64_t)table_[id - inputs_] - 1 : -1;
        auto it = map_.find(id);
        return it == map_.end() ? -1 : (int64_t)it->second - 1;
    }

private:
    uint64_t inputs_ = 0;
    bool dense_ = true;
    std::vector<uint32_t> table_;
    std::unordered_map<uint64_t, uint32_t> map_;
};

// Puts the steps kept (state 2) in an order where every hint comes first and the steps of each
// part keep the order the part wrote them in. The hints alone would allow more orders, but a
// RAT step (the XOR step's definitions) is checked against every clause present with the
// negated pivot: a later clause of its part holding that literal must not come before it.
// Every part is in the order its process made its steps, and a clause is imported only after
// its origin wrote it, so such an order exists; false if not (a cycle).
static bool inPartOrder(const std::vector<std::string>& parts, std::vector<Where>& steps, const StepIndex& index,
                        uint64_t inputs, std::vector<uint32_t>& order)
{
    std::vector<std::vector<uint32_t>> kept(parts.size());
    for (uint32_t i = 0; i < steps.size(); i++)  // the steps of a part are in its file order
        if (steps[i].state == 2) kept[steps[i].part].push_back(i), steps[i].state = 1;
    const size_t total = order.size();
    order.clear();
    std::vector<size_t> next(parts.size(), 0);
    std::vector<Lit> lits;
    std::vector<uint64_t> hints;
    auto ready = [&](uint32_t k) {
        const Where& w = steps[k];
        readStep(parts[w.part], w.at, lits, hints, nullptr);
        for (uint64_t h : hints) {
            h &= ~Proof::kNegative;
            if (h > inputs && steps[index.find(h)].state != 2) return false;
        }
        return true;
    };
    while (order.size() < total) {
        bool progress = false;
        for (size_t p = 0; p < parts.size(); p++)
            while (next[p] < kept[p].size() && ready(kept[p][next[p]])) {
                uint32_t k = kept[p][next[p]++];
                steps[k].state = 2;
                order.push_back(k);
                progress = true;
            }
        if (!progress) return false;
    }
    return true;
}

CombineResult combineProof(uint64_t inputs, const std::vector<std::string>& parts, const std::string& path, bool lrat,
                           bool binary)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = threadCpu();
    CombineResult r;
    std::vector<Where> steps;
    std::vector<uint64_t> ids;
    std::vector<uint32_t> empties;  // steps, by part in part order
    std::vector<Lit> lits;
    std::vector<uint64_t> hints;

    for (uint32_t p = 0; p < parts.size(); p++) {
        const std::string& s = parts[p];
        r.part_bytes += s.size();
        Cursor c{s, 0};
        while (c.pos < s.size()) {
            if (s[c.pos] != 'a') {
                r.error = "part " + std::to_string(p) + ": not an addition at byte " + std::to_string(c.pos);
                return r;
            }
            c.pos++;
            uint64_t id2;
            size_t end = 0;
            // A part cut short (a failed write) ends at its last whole step.
            if (!c.get(id2) || (id2 & 1) || id2 / 2 <= inputs || !readStep(s, c.pos, lits, hints, &end)) break;
            Where w;
            w.part = p, w.at = c.pos;
            if (lits.empty()) empties.push_back((uint32_t)steps.size());
            steps.push_back(w);
            ids.push_back(id2 / 2);
            c.pos = end;
        }
    }
    r.part_clauses = steps.size();
    if (steps.size() >= UINT32_MAX) {
        r.error = "too many steps";
        return r;
    }
    StepIndex index;
    index.build(inputs, ids);
    for (size_t i = 0; i < ids.size(); i++)
        if (index.find(ids[i]) != (int64_t)i) {
            r.error = "clause id " + std::to_string(ids[i]) + " is added twice";
            return r;
        }
    if (empties.empty()) {
        r.error = "no part holds the empty clause";
        return r;
    }

    // Backwards from an empty clause: every step it needs, each after its hints.
    std::vector<uint32_t> order, touched;
    std::vector<std::pair<uint32_t, bool>> stack;
    bool found = false;
    for (uint32_t e : empties) {
        order.clear(), stack.clear(), touched.clear();
        bool good = true;
        stack.emplace_back(e, false);
        while (!stack.empty() && good) {
            auto top = stack.back();
            stack.pop_back();
            Where& w = steps[top.first];
            if (top.second) {
                w.state = 2;
                order.push_back(top.first);
                continue;
            }
            if (w.state != 0) continue;
            w.state = 1;
            touched.push_back(top.first);
            stack.emplace_back(top.first, true);
            readStep(parts[w.part], w.at, lits, hints, nullptr);
            for (uint64_t h : hints) {
                h &= ~Proof::kNegative;
                if (h <= inputs) continue;
                int64_t k = index.find(h);
                if (k < 0 || steps[k].state == 1) {
                    good = false;  // a clause no part holds, or a cycle
                    break;
                }
                if (steps[k].state == 0) stack.emplace_back((uint32_t)k, false);
            }
        }
        if (good) {
            found = true;
            break;
        }
        for (uint32_t k : touched) steps[k].state = 0;
    }
    if (!found) {
        r.error = "every empty clause leans on a clause that no part holds";
        return r;
    }
    if (!inPartOrder(parts, steps, index, inputs, order)) {
        r.error = "the parts' steps depend on each other in a cycle";
        return r;
    }

    // The step after which each clause is used no more (its position in the order, then the
    // deletions due after each position).
    std::vector<uint32_t> position(steps.size(), 0), last(order.size(), 0);
    for (uint32_t i = 0; i < order.size(); i++) position[order[i]] = i;
    for (uint32_t i = 0; i < order.size(); i++) {
        const Where& w = steps[order[i]];
        readStep(parts[w.part], w.at, lits, hints, nullptr);
        for (uint64_t h : hints)
            if ((h &= ~Proof::kNegative) > inputs) last[position[index.find(h)]] = i;
    }
    std::vector<uint32_t> dies_at(order.size() + 1, 0), dies;
    for (uint32_t i = 0; i + 1 < order.size(); i++) dies_at[last[i] + 1]++;
    for (size_t i = 1; i < dies_at.size(); i++) dies_at[i] += dies_at[i - 1];
    dies.resize(dies_at.back());
    {
        std::vector<uint32_t> fill(dies_at.begin(), dies_at.end() - 1);
        for (uint32_t i = 0; i + 1 < order.size(); i++) dies[fill[last[i]]++] = i;
    }

    // The temporary name keeps the ending that selects compression.
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    std::string temp = gz ? path.substr(0, path.size() - 3) + ".partial.gz" : path + ".partial";
    // A device or a pipe is written directly.
    struct stat st;
    const bool special = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (special) temp = path;
    Proof out;
    if (!out.open(temp.c_str(), lrat, binary)) {
        r.error = "could not open " + temp;
        return r;
    }
    for (uint64_t i = 0; i < inputs; i++) out.input();
    out.endInput();
    std::vector<uint64_t> mapped;
    std::vector<Lit> dead;
    for (uint32_t i = 0; i < order.size(); i++) {
        Where& w = steps[order[i]];
        readStep(parts[w.part], w.at, lits, hints, nullptr);
        mapped.clear();
        for (uint64_t h : hints) {
            const uint64_t rat = h & Proof::kNegative, id = h & ~Proof::kNegative;
            mapped.push_back((id <= inputs ? id : steps[index.find(id)].new_id) | rat);
        }
        w.new_id = out.add(lits.data(), (int)lits.size(), mapped.data(), (int)mapped.size());
        // Nothing is deleted after the empty clause.
        for (uint32_t j = dies_at[i]; j < dies_at[i + 1] && i + 1 < order.size(); j++) {
            const Where& d = steps[order[dies[j]]];
            readStep(parts[d.part], d.at, dead, hints, nullptr);
            out.remove(d.new_id, dead.data(), (int)dead.size());
        }
    }
    bool written = out.close();
    if (written && !special && stat(temp.c_str(), &st) == 0) r.bytes = (uint64_t)st.st_size;
    if (!written || (!special && rename(temp.c_str(), path.c_str()) != 0)) {
        if (!special) unlink(temp.c_str());
        r.error = "could not write " + path;
        return r;
    }
    r.kept = order.size();
    std::vector<bool> used(parts.size(), false);
    for (uint32_t k : order) used[steps[k].part] = true;
    r.parts_used = (uint64_t)std::count(used.begin(), used.end(), true);
    r.ok = true;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu_seconds = threadCpu() - cpu_start;
    return r;
}

}  // namespace Ostrel
