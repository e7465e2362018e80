#!/usr/bin/env python3
"""Writes a 9x9 sudoku puzzle as a DIMACS CNF formula on standard output.

Variable 81*r + 9*c + d + 1 (rows, columns and digits counted from 0) means that the cell in
row r and column c holds the digit d + 1. Every cell holds exactly one digit, every digit
appears exactly once in every row, column and box, and the givens are unit clauses.

    python3 examples/gen_sudoku.py > examples/sudoku-like.cnf
    python3 examples/gen_sudoku.py --show RESULT_FILE     # prints the grid of a solved puzzle
"""

import itertools
import sys

# A puzzle with 21 givens that is known to need real search; '.' is an empty cell.
PUZZLE = """
8........
..36.....
.7..9.2..
.5...7...
....457..
...1...3.
..1....68
..85...1.
.9....4..
"""


def var(r, c, d):
    return 81 * r + 9 * c + d + 1


def exactly_one(cells, d=None):
    """cells: list of (r, c) for one digit d, or the nine digits of one cell when d is None."""
    lits = [var(r, c, d) for r, c in cells] if d is not None else cells
    out = [lits]
    out += [[-a, -b] for a, b in itertools.combinations(lits, 2)]
    return out


def show(path):
    with open(path) as f:
        lines = f.read().split("\n")
    if lines[0] != "SAT":
        sys.exit("%s: the result is %s, not SAT" % (path, lines[0]))
    grid = [["."] * 9 for _ in range(9)]
    for lit in map(int, lines[1].split()):
        if lit > 0:
            r, rest = divmod(lit - 1, 81)
            c, d = divmod(rest, 9)
            grid[r][c] = str(d + 1)
    for r in range(9):
        row = " ".join("".join(grid[r][c:c + 3]) for c in (0, 3, 6))
        print(row)
        if r in (2, 5):
            print()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--show":
        show(sys.argv[2])
        return
    rows = [line for line in PUZZLE.split() if line]
    clauses = []
    for r, c in itertools.product(range(9), range(9)):
        clauses += exactly_one([var(r, c, d) for d in range(9)])
    units = []
    for d in range(9):
        for i in range(9):
            clauses += exactly_one([(i, c) for c in range(9)], d)
            clauses += exactly_one([(r, i) for r in range(9)], d)
            br, bc = 3 * (i // 3), 3 * (i % 3)
            clauses += exactly_one([(br + r, bc + c) for r in range(3) for c in range(3)], d)
    for r, line in enumerate(rows):
        for c, ch in enumerate(line):
            if ch != ".":
                units.append([var(r, c, int(ch) - 1)])
    out = sys.stdout
    out.write("c 9x9 sudoku, %d givens; variable 81*r+9*c+d+1: row r, column c holds d+1\n" % len(units))
    out.write("p cnf 729 %d\n" % (len(clauses) + len(units)))
    for cl in clauses + units:
        out.write(" ".join(map(str, cl)) + " 0\n")


if __name__ == "__main__":
    main()
