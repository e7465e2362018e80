/*
 * Offers syntax errors to a hook, then throws.
 */
#include "utils/ParseUtils.h"

namespace Ostrel {

void (*syntax_error_hook)(int status) = nullptr;

void syntaxErrorExit(int status)
{
    if (syntax_error_hook != nullptr) syntax_error_hook(status);
    // Keeps [[noreturn]] true even if the hook returns.
    throw ExitRequest{status};
}

}  // namespace Ostrel
