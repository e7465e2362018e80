#include "utils/Options.h"

#include "mtl/Sort.h"
#include "utils/ParseUtils.h"

namespace Ostrel {

void (*option_exit_hook)(int status) = nullptr;

[[noreturn]] static void optionExit(int status)
{
    if (option_exit_hook != nullptr) option_exit_hook(status);
    throw ExitRequest{status};
}

void optionValueError(const char* value_text, const char* name, bool too_large)
{
    fprintf(stderr, "ERROR! value <%s> is too %s for option \"%s\".\n", value_text, too_large ? "large" : "small", name);
    optionExit(1);
}

// Walks the arguments once: options consume theirs, help switches print and exit, the rest
// (positional arguments) is kept in order at the front of argv.
void parseOptions(int& argc, char** argv, bool strict)
{
    int i, j;
    for (i = j = 1; i < argc; i++) {
        const char* str = argv[i];
        if (match(str, "--") && match(str, Option::getHelpPrefixString()) && match(str, "help")) {
            if (*str == '\0')
                printUsageAndExit(argc, argv);
            else if (match(str, "-verb"))
                printUsageAndExit(argc, argv, true);
        } else {
            bool parsed_ok = false;

            for (int k = 0; !parsed_ok && k < Option::getOptionList().size(); k++) {
                parsed_ok = Option::getOptionList()[k]->parse(argv[i]);
            }

            if (!parsed_ok) {
                if (strict && argv[i][0] == '-') {
                    // The flag is shown without its leading dash.
                    fprintf(stderr, "ERROR! Unknown flag \"%s\". Use '--%shelp' for help.\n", argv[i] + 1,
                            Option::getHelpPrefixString());
                    optionExit(1);
                } else
                    argv[j++] = argv[i];
            }
        }
    }

    argc -= (i - j);
}

static vec<const char*>& extensionCategories()
{
    static vec<const char*> categories;
    return categories;
}

void addExtensionCategory(const char* category) { extensionCategories().push(category); }

static bool isExtensionCategory(const char* category)
{
    for (int i = 0; i < extensionCategories().size(); i++)
        if (strcmp(extensionCategories()[i], category) == 0) return true;
    return false;
}

void setUsageHelp(const char* str) { Option::getUsageString() = str; }
void setHelpPrefixStr(const char* str) { Option::getHelpPrefixString() = str; }

void printUsageAndExit(int /*argc*/, char** argv, bool verbose)
{
    const char* usage = Option::getUsageString();
    if (usage != nullptr) fprintf(stderr, usage, argv[0]);

    // The options are sorted in two groups, so that adding an extension option does not move
    // the others (the sort is not stable).
    vec<Option*>& options = Option::getOptionList();
    vec<Option*> listed, extensions;
    for (int i = 0; i < options.size(); i++)
        (isExtensionCategory(options[i]->category) ? extensions : listed).push(options[i]);
    sort(listed, Option::OptionLt());
    sort(extensions, Option::OptionLt());
    // The extension categories in the order they were added, each keeping its sorted order.
    for (int k = 0; k < extensionCategories().size(); k++)
        for (int i = 0; i < extensions.size(); i++)
            if (strcmp(extensions[i]->category, extensionCategories()[k]) == 0) listed.push(extensions[i]);

    const char* prev_cat = nullptr;
    const char* prev_type = nullptr;

    for (int i = 0; i < listed.size(); i++) {
        const char* cat = listed[i]->category;
        const char* type = listed[i]->type_name;

        if (prev_cat == nullptr || strcmp(cat, prev_cat) != 0)
            fprintf(stderr, "\n%s OPTIONS:\n\n", cat);
        else if (prev_type == nullptr || strcmp(type, prev_type) != 0)
            fprintf(stderr, "\n");

        listed[i]->help(verbose);

        prev_cat = cat;
        prev_type = type;
    }

    fprintf(stderr, "\nHELP OPTIONS:\n\n");
    fprintf(stderr, "  --%shelp        Print help message.\n", Option::getHelpPrefixString());
    fprintf(stderr, "  --%shelp-verb   Print verbose help message.\n", Option::getHelpPrefixString());
    fprintf(stderr, "\n");
    optionExit(0);
}

}  // namespace Ostrel
