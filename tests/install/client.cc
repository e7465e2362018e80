// A C++ program over the installed facade (brivane.hpp): the pigeonhole formula of 3 pigeons
// and 2 holes is unsatisfiable, with no variable created beforehand; with one more hole it is
// satisfiable, and a bad literal is refused with an exception.
#include <cstdio>
#include <stdexcept>

#include "brivane.hpp"

int main()
{
    auto x = [](int p, int h, int holes) { return p * holes + h + 1; };
    int answers[2];
    for (int holes = 2; holes <= 3; holes++) {
        brivane::Solver s;
        for (int p = 0; p < 3; p++) {
            std::vector<int32_t> c;
            for (int h = 0; h < holes; h++) c.push_back(x(p, h, holes));
            s.add(c);
        }
        for (int h = 0; h < holes; h++)
            for (int p = 0; p < 3; p++)
                for (int q = p + 1; q < 3; q++) s.add({-x(p, h, holes), -x(q, h, holes)});
        answers[holes - 2] = (int)s.solve();
        if (holes == 3 && (s.model().size() != 9 || !(s.value(x(0, 0, 3)) || s.value(x(0, 1, 3)) || s.value(x(0, 2, 3)))))
            return 1;
    }
    bool refused = false;
    brivane::Solver s;
    try {
        s.add({1, 0});
    } catch (const std::invalid_argument&) {
        refused = true;
    }
    printf("c++ %d %d refused %d vars %d\n", answers[0], answers[1], (int)refused, s.vars());
    return answers[0] == 20 && answers[1] == 10 && refused && s.vars() == 0 ? 0 : 1;
}
