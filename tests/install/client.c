/* A C program over the installed IPASIR interface: (x1 or x2), (not x1 or x2), (not x2 or x3)
 * is satisfiable with x2 and x3; under the assumption not x3 it is not, and not x3 failed. */
#include <stdio.h>

#include "ipasir.h"

static void clause(void* s, const int* lits)
{
    while (*lits) ipasir_add(s, *lits++);
    ipasir_add(s, 0);
}

int main(void)
{
    static const int c1[] = {1, 2, 0}, c2[] = {-1, 2, 0}, c3[] = {-2, 3, 0};
    void* s = ipasir_init();
    clause(s, c1);
    clause(s, c2);
    clause(s, c3);
    int first = ipasir_solve(s);
    int x2 = ipasir_val(s, 2), x3 = ipasir_val(s, 3);
    ipasir_assume(s, -3);
    int second = ipasir_solve(s);
    int failed = ipasir_failed(s, -3);
    ipasir_release(s);
    printf("%s %d %d %d %d %d\n", ipasir_signature(), first, x2, x3, second, failed);
    return first == 10 && x2 == 2 && x3 == 3 && second == 20 && failed == 1 ? 0 : 1;
}
