/* The cost of the library's checking mode: each formula is read, given to the library and
 * solved once with the mode off and once on, alternately, and the CPU times are summed.
 *
 *   cc -O2 -Icore bench/check_overhead.c build/release/libbrivane.a -lstdc++ -lm -lz \
 *      [-llzma -lbz2] -o check_overhead
 *   ./check_overhead [-rounds N] formula.cnf ...      (plain DIMACS)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "brivane.h"

static double cpu(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

/* The literals of a plain DIMACS file, clauses ended by 0; NULL if it cannot be read. */
static int* readLits(const char* path, size_t* n)
{
    FILE* f = fopen(path, "r");
    if (f == NULL) return NULL;
    size_t cap = 1 << 16, len = 0;
    int* lits = malloc(cap * sizeof *lits);
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == 'c' || c == 'p') {
            while (c != '\n' && c != EOF) c = fgetc(f);
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            ungetc(c, f);
            int x;
            if (fscanf(f, "%d", &x) != 1) break;
            if (len == cap) lits = realloc(lits, (cap *= 2) * sizeof *lits);
            lits[len++] = x;
        }
    }
    fclose(f);
    *n = len;
    return lits;
}

static double run(const int* lits, size_t n, int check, int* answer)
{
    double t0 = cpu();
    void* s = ipasir_init();
    brivane_set_option(s, "check", check);
    for (size_t i = 0; i < n; i++) ipasir_add(s, lits[i]);
    *answer = ipasir_solve(s);
    ipasir_release(s);
    return cpu() - t0;
}

int main(int argc, char** argv)
{
    int rounds = 3, first = 1;
    if (argc > 2 && strcmp(argv[1], "-rounds") == 0) rounds = atoi(argv[2]), first = 3;
    double off = 0, on = 0;
    for (int i = first; i < argc; i++) {
        size_t n;
        int* lits = readLits(argv[i], &n);
        if (lits == NULL) {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        double a = 0, b = 0;
        int r0 = 0, r1 = 0;
        for (int r = 0; r < rounds; r++) {
            a += run(lits, n, 0, &r0);
            b += run(lits, n, 1, &r1);
        }
        if (r0 != r1) {
            fprintf(stderr, "%s: answers differ (%d, %d)\n", argv[i], r0, r1);
            return 1;
        }
        printf("%-60s %2d  off %8.3f s  on %8.3f s  %+6.2f%%\n", argv[i], r0, a / rounds, b / rounds, a > 0 ? 100 * (b - a) / a : 0.0);
        off += a / rounds, on += b / rounds;
        free(lits);
    }
    printf("total: off %.3f s, on %.3f s, overhead %+.2f%%\n", off, on, off > 0 ? 100 * (on - off) / off : 0.0);
    return 0;
}
