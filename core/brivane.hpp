// Brivane from C++: a small class over the C interface (brivane.h). Literals are non-zero ints
// (variable v is v, its negation -v) of absolute value at most 2^30 - 1; variables come into
// existence when they are first mentioned. Misuse (a bad literal, reading a model after an
// unsatisfiable answer) throws and leaves the solver as it was.
//
//     brivane::Solver s;
//     s.add({1, 2});
//     s.add({-1});
//     if (s.solve() == brivane::Result::Satisfiable) s.value(2);   // true
#ifndef BRIVANE_HPP
#define BRIVANE_HPP

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "brivane.h"

namespace brivane {

enum class Result { Unknown = 0, Satisfiable = 10, Unsatisfiable = 20 };

class Solver {
public:
    static constexpr int32_t kMaxVar = (INT32_MAX >> 1);

    Solver() : h_(ipasir_init())
    {
        if (h_ == nullptr) throw std::bad_alloc();
    }
    ~Solver()
    {
        if (h_ != nullptr) ipasir_release(h_);
    }
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;
    Solver(Solver&& o) noexcept : h_(o.h_), answer_(o.answer_), assumed_(std::move(o.assumed_)) { o.h_ = nullptr; }
    Solver& operator=(Solver&& o) noexcept
    {
        if (this != &o) {
            if (h_ != nullptr) ipasir_release(h_);
            h_ = o.h_;
            answer_ = o.answer_;
            assumed_ = std::move(o.assumed_);
            o.h_ = nullptr;
        }
        return *this;
    }

    static const char* signature() { return ipasir_signature(); }

    // Adds a clause; the empty clause makes the formula unsatisfiable. A bad literal throws
    // std::invalid_argument before anything is added.
    template <class Range>
    void add(const Range& clause)
    {
        for (int32_t lit : clause) check(lit);
        for (int32_t lit : clause) ipasir_add(handle(), lit);
        ipasir_add(handle(), 0);
        answer_ = Result::Unknown;
    }
    void add(std::initializer_list<int32_t> clause) { add<std::initializer_list<int32_t>>(clause); }

    // Solves under the given assumptions, which hold for this call only. Unknown: stopped by
    // interrupt(), a limit or the terminate callback.
    template <class Range>
    Result solve(const Range& assumptions)
    {
        for (int32_t lit : assumptions) check(lit);
        assumed_.assign(assumptions.begin(), assumptions.end());
        for (int32_t lit : assumed_) ipasir_assume(handle(), lit);
        answer_ = static_cast<Result>(ipasir_solve(handle()));
        return answer_;
    }
    Result solve(std::initializer_list<int32_t> assumptions = {}) { return solve<std::initializer_list<int32_t>>(assumptions); }

    // After a satisfiable answer: the value of a literal in the model. A variable whose value
    // does not matter (one never mentioned, say) counts as true, as in model().
    bool value(int32_t lit) const
    {
        check(lit);
        expect(Result::Satisfiable, "value()");
        int32_t v = ipasir_val(h_, lit);
        return v == 0 ? lit > 0 : v == lit;
    }
    // The model as one literal per variable 1 .. vars().
    std::vector<int32_t> model() const
    {
        expect(Result::Satisfiable, "model()");
        std::vector<int32_t> m;
        for (int32_t v = 1; v <= vars(); v++) m.push_back(ipasir_val(h_, v) == -v ? -v : v);
        return m;
    }
    // After an unsatisfiable answer: the assumptions of that solve that took part in it.
    std::vector<int32_t> core() const
    {
        expect(Result::Unsatisfiable, "core()");
        std::vector<int32_t> c;
        for (int32_t lit : assumed_)
            if (ipasir_failed(h_, lit)) c.push_back(lit);
        return c;
    }

    // Unit propagation of the assumptions without a search (brivane_propagate): false on a
    // conflict. implied gets the assumptions not already true and the literals they imply.
    template <class Range>
    bool propagate(const Range& assumptions, std::vector<int32_t>& implied)
    {
        std::vector<int32_t> assumed(assumptions.begin(), assumptions.end());
        int32_t largest = vars();
        for (int32_t lit : assumed) {
            check(lit);
            largest = std::max(largest, lit < 0 ? -lit : lit);
        }
        implied.assign((size_t)largest, 0);
        int32_t count = 0;
        int r = brivane_propagate(handle(), assumed.data(), (int32_t)assumed.size(), implied.data(), largest, &count);
        if (r < 0) throw std::bad_alloc();
        implied.resize((size_t)count);
        return r == 1;
    }
    bool propagate(std::initializer_list<int32_t> assumptions, std::vector<int32_t>& implied)
    {
        return propagate<std::initializer_list<int32_t>>(assumptions, implied);
    }
    // The phase the search gives lit's variable whenever it decides it (brivane_phase).
    void phase(int32_t lit)
    {
        check(lit);
        brivane_phase(handle(), lit);
    }
    void unphase(int32_t lit)
    {
        check(lit);
        brivane_unphase(handle(), lit);
    }

    // Stops the running solve, or the next one; safe from another thread.
    void interrupt() { brivane_interrupt(handle()); }
    // Budgets for every later solve: conflicts (negative: none) and seconds (<= 0: none).
    void setConflictLimit(int64_t conflicts) { brivane_set_conflict_limit(handle(), conflicts); }
    void setTimeLimit(double seconds) { brivane_set_time_limit(handle(), seconds); }
    void setVerbosity(int level) { brivane_set_verbosity(handle(), level); }
    // An option by its command-line name (see brivane_set_option): false when refused.
    bool setOption(const char* name, double value) { return brivane_set_option(handle(), name, value) == 1; }

    int32_t vars() const { return brivane_vars(h_); }
    int64_t conflicts() const { return brivane_conflicts(h_); }

    // The C handle, for the calls of brivane.h this class does not wrap.
    void* handle()
    {
        if (h_ == nullptr) throw std::logic_error("brivane::Solver: moved-from solver");
        return h_;
    }

private:
    static void check(int32_t lit)
    {
        if (lit == 0 || lit < -kMaxVar || lit > kMaxVar)
            throw std::invalid_argument("brivane::Solver: " + std::to_string(lit) + " is not a literal");
    }
    void expect(Result r, const char* call) const
    {
        if (h_ == nullptr || answer_ != r)
            throw std::logic_error(std::string("brivane::Solver: ") + call + " needs a last solve that answered " +
                                   (r == Result::Satisfiable ? "satisfiable" : "unsatisfiable"));
    }

    void* h_;
    Result answer_ = Result::Unknown;
    std::vector<int32_t> assumed_;
};

}  // namespace brivane

#endif
