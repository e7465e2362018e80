// Typed command-line options that register themselves in one process-wide list, the parser
// that lets them consume their arguments, and the help output grouped by category and type.
#ifndef Ostrel_Options_h
#define Ostrel_Options_h

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mtl/Sort.h"
#include "mtl/Vec.h"
#include "utils/ParseUtils.h"

namespace Ostrel {

// Option errors and help requests end the command line's processing with an ExitRequest
// (caught by the program, which exits with its status), so that nothing in the library ends an
// embedding process. A test or fuzz target may install a hook that leaves by an exception of
// its own instead; it receives the exit status.
extern void (*option_exit_hook)(int status);

void parseOptions(int& argc, char** argv, bool strict = false);
[[noreturn]] void printUsageAndExit(int argc, char** argv, bool verbose = false);
void setUsageHelp(const char* str);
void setHelpPrefixStr(const char* str);
// Options of an extension category are listed after all the others, each category in its own
// block; the other options keep the order their own sort gives them.
void addExtensionCategory(const char* category);

class Option {
protected:
    const char* name;
    const char* description;
    const char* category;
    const char* type_name;
    bool given = false;  // set by the command line (a successful parse)

    static vec<Option*>& getOptionList()
    {
        static vec<Option*> options;
        return options;
    }
    static const char*& getUsageString()
    {
        static const char* usage_str = nullptr;
        return usage_str;
    }
    static const char*& getHelpPrefixString()
    {
        static const char* help_prefix_str = "";
        return help_prefix_str;
    }

    // Help order: by category, then by type name; names are not compared.
    struct OptionLt {
        bool operator()(const Option* x, const Option* y)
        {
            int test1 = strcmp(x->category, y->category);
            return test1 < 0 || (test1 == 0 && strcmp(x->type_name, y->type_name) < 0);
        }
    };
    // Within an extension category: by type only (the caller keeps the registration order
    // within a type).
    struct TypeLt {
        bool operator()(const Option* x, const Option* y) const { return strcmp(x->type_name, y->type_name) < 0; }
    };

    Option(const char* name_, const char* desc_, const char* cate_, const char* type_)
        : name(name_), description(desc_), category(cate_), type_name(type_)
    {
        getOptionList().push(this);
    }

public:
    virtual ~Option() {}

    virtual bool parse(const char* str) = 0;
    virtual void help(bool verbose = false) = 0;
    // Whether a numeric value (booleans as 0 or 1) is in the option's range; only the typed
    // numeric options accept any.
    virtual bool accepts(double) const { return false; }

    const char* optionName() const { return name; }
    bool wasGiven() const { return given; }

    friend void parseOptions(int& argc, char** argv, bool strict);
    friend void printUsageAndExit(int argc, char** argv, bool verbose);
    friend void setUsageHelp(const char* str);
    friend void setHelpPrefixStr(const char* str);
};

//-------------------------------------------------------------------------------------------------

struct IntRange {
    int begin;
    int end;
    IntRange(int b, int e) : begin(b), end(e) {}
};

struct DoubleRange {
    double begin;
    double end;
    bool begin_inclusive;
    bool end_inclusive;
    DoubleRange(double b, bool binc, double e, bool einc) : begin(b), end(e), begin_inclusive(binc), end_inclusive(einc) {}
};

[[noreturn]] void optionValueError(const char* value_text, const char* name, bool too_large);

//-------------------------------------------------------------------------------------------------

class DoubleOption : public Option {
protected:
    DoubleRange range;
    double value;

public:
    DoubleOption(const char* c, const char* n, const char* d, double def = double(),
                 DoubleRange r = DoubleRange(-HUGE_VAL, false, HUGE_VAL, false))
        : Option(n, d, c, "<double>"), range(r), value(def)
    {
    }

    operator double(void) const { return value; }
    operator double&(void) { return value; }
    DoubleOption& operator=(double x)
    {
        value = x;
        return *this;
    }

    bool parse(const char* str) override
    {
        const char* span = str;

        if (!match(span, "-") || !match(span, name) || !match(span, "=")) return false;

        char* end;
        double tmp = strtod(span, &end);

        // A value that reads as not-a-number would pass every bound test: reject it.
        if (std::isnan(tmp) || tmp > range.end || (tmp == range.end && !range.end_inclusive))
            optionValueError(span, name, true);
        else if (tmp < range.begin || (tmp == range.begin && !range.begin_inclusive))
            optionValueError(span, name, false);

        value = tmp;
        return true;
    }

    bool accepts(double x) const override
    {
        if (std::isnan(x) || x > range.end || (x == range.end && !range.end_inclusive)) return false;
        return !(x < range.begin || (x == range.begin && !range.begin_inclusive));
    }

    void help(bool verbose = false) override
    {
        fprintf(stderr, "  -%-12s = %-8s %c%4.2g .. %4.2g%c (default: %g)\n", name, type_name,
                range.begin_inclusive ? '[' : '(', range.begin, range.end, range.end_inclusive ? ']' : ')', value);
        if (verbose) {
            fprintf(stderr, "\n        %s\n", description);
            fprintf(stderr, "\n");
        }
    }
};

//-------------------------------------------------------------------------------------------------

class IntOption : public Option {
protected:
    IntRange range;
    int32_t value;

public:
    IntOption(const char* c, const char* n, const char* d, int32_t def = int32_t(),
              IntRange r = IntRange(INT32_MIN, INT32_MAX))
        : Option(n, d, c, "<int32>"), range(r), value(def)
    {
    }

    operator int32_t(void) const { return value; }
    operator int32_t&(void) { return value; }
    IntOption& operator=(int32_t x)
    {
        value = x;
        return *this;
    }

    bool parse(const char* str) override
    {
        const char* span = str;

        if (!match(span, "-") || !match(span, name) || !match(span, "=")) return false;

        char* end;
        // Read wider than 32 bits so that an out-of-range text is reported, not wrapped.
        long long tmp = strtoll(span, &end, 10);

        if (tmp > range.end)
            optionValueError(span, name, true);
        else if (tmp < range.begin)
            optionValueError(span, name, false);

        value = (int32_t)tmp;
        return true;
    }

    bool accepts(double x) const override
    {
        return x == std::floor(x) && x >= (double)range.begin && x <= (double)range.end;
    }

    void help(bool verbose = false) override
    {
        fprintf(stderr, "  -%-12s = %-8s [", name, type_name);
        if (range.begin == INT32_MIN)
            fprintf(stderr, "imin");
        else
            fprintf(stderr, "%4d", range.begin);

        fprintf(stderr, " .. ");
        if (range.end == INT32_MAX)
            fprintf(stderr, "imax");
        else
            fprintf(stderr, "%4d", range.end);

        fprintf(stderr, "] (default: %d)\n", value);
        if (verbose) {
            fprintf(stderr, "\n        %s\n", description);
            fprintf(stderr, "\n");
        }
    }
};

//-------------------------------------------------------------------------------------------------

class BoolOption : public Option {
    bool value;

public:
    BoolOption(const char* c, const char* n, const char* d, bool v) : Option(n, d, c, "<bool>"), value(v) {}

    operator bool(void) const { return value; }
    operator bool&(void) { return value; }
    BoolOption& operator=(bool b)
    {
        value = b;
        return *this;
    }

    bool parse(const char* str) override
    {
        const char* span = str;

        if (match(span, "-")) {
            bool b = !match(span, "no-");

            if (strcmp(span, name) == 0) {
                value = b;
                return true;
            }
        }

        return false;
    }

    bool accepts(double x) const override { return x == 0 || x == 1; }

    void help(bool verbose = false) override
    {
        fprintf(stderr, "  -%s, -no-%s", name, name);

        for (uint32_t i = 0; i < 32 - strlen(name) * 2; i++) fprintf(stderr, " ");

        fprintf(stderr, " ");
        fprintf(stderr, "(default: %s)\n", value ? "on" : "off");
        if (verbose) {
            fprintf(stderr, "\n        %s\n", description);
            fprintf(stderr, "\n");
        }
    }
};

//-------------------------------------------------------------------------------------------------

// A text value (a path, say); the value points into the argument it was parsed from.
class StringOption : public Option {
    const char* value;

public:
    StringOption(const char* c, const char* n, const char* d, const char* def = nullptr)
        : Option(n, d, c, "<string>"), value(def)
    {
    }

    operator const char*(void) const { return value; }
    StringOption& operator=(const char* x)
    {
        value = x;
        return *this;
    }

    bool parse(const char* str) override
    {
        const char* span = str;

        if (!match(span, "-") || !match(span, name) || !match(span, "=")) return false;

        value = span;
        return true;
    }

    void help(bool verbose = false) override
    {
        fprintf(stderr, "  -%-12s = %-8s (default: %s)\n", name, type_name, value != nullptr ? value : "none");
        if (verbose) {
            fprintf(stderr, "\n        %s\n", description);
            fprintf(stderr, "\n");
        }
    }
};

}  // namespace Ostrel

#endif
