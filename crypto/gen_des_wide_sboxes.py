#!/usr/bin/env python3
"""Writes des_wide_sboxes.inc: the eight DES S-boxes as circuits of three-input gates for the
bitsliced DES.

Every output bit is a 6-input function. It is built as a tree of selections over three of the
inputs, whose eight leaves are functions of the other three inputs; a leaf or a selection is one
three-input gate (its truth table is the gate's 8-bit code, as in vpternlog). For each S-box the
split of the inputs that gives the fewest distinct gates over all four outputs is chosen; equal
gates are shared. Run it with no arguments from this folder, then clang-format -i the output.
"""
import itertools
import sys

SBOX = [
    [14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13],
    [15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9],
    [10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12],
    [7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14],
    [2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3],
    [12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13],
    [4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12],
    [13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11],
]


def sbox_out(j, x):
    """Output of S-box j for input x (bit 5 = first input bit b1, bit 0 = b6)."""
    row = ((x >> 4) & 2) | (x & 1)
    col = (x >> 1) & 15
    return SBOX[j][16 * row + col]


def gate_code(f):
    """8-bit code of a gate (a, b, c): bit (a << 2 | b << 1 | c) of the code is f(a, b, c)."""
    return sum(f((i >> 2) & 1, (i >> 1) & 1, i & 1) << i for i in range(8))


SELECT = gate_code(lambda a, b, c: c if a else b)


class Circuit:
    """Hash-consed gates; nodes are ('in', t), ('const', v) or ('gate', code, x, y, z)."""

    def __init__(self):
        self.gates = {}

    def gate(self, code, x, y, z):
        if code == 0:
            return ('const', 0)
        if code == 0xFF:
            return ('const', 1)
        for k, v in ((0xF0, x), (0xCC, y), (0xAA, z)):
            if code == k:
                return v
        key = (code, x, y, z)
        if key not in self.gates:
            self.gates[key] = len(self.gates)
        return ('gate', code, x, y, z)

    def select(self, s, lo, hi):
        if lo == hi:
            return lo
        return self.gate(SELECT, s, lo, hi)


def build(c, j, u, leaf_vars, sel_vars):
    """Output bit u (0 = most significant) of S-box j with the given split of input positions."""
    def leaf(assign):
        def f(a, b, c3):
            x = 0
            for pos, bit in zip(leaf_vars, (a, b, c3)):
                x |= bit << (5 - pos)
            for pos, bit in assign.items():
                x |= bit << (5 - pos)
            return (sbox_out(j, x) >> (3 - u)) & 1
        return c.gate(gate_code(f), *[('in', p) for p in leaf_vars])

    def tree(level, assign):
        if level == len(sel_vars):
            return leaf(assign)
        v = sel_vars[level]
        lo = tree(level + 1, {**assign, v: 0})
        hi = tree(level + 1, {**assign, v: 1})
        return c.select(('in', v), lo, hi)

    return tree(0, {})


def best_circuit(j):
    best = None
    for leaf_vars in itertools.combinations(range(6), 3):
        rest = [p for p in range(6) if p not in leaf_vars]
        for sel_vars in itertools.permutations(rest):
            c = Circuit()
            outs = [build(c, j, u, leaf_vars, sel_vars) for u in range(4)]
            if best is None or len(c.gates) < len(best[0].gates):
                best = (c, outs)
    return best


def emit(j, c, outs, w):
    names = {}
    lines = []

    def name(node):
        if node[0] == 'in':
            return 'a%d' % (node[1] + 1)
        if node[0] == 'const':
            return 'O::ones()' if node[1] else 'O::zero()'
        if node in names:
            return names[node]
        args = [name(n) for n in node[2:]]
        nm = 'g%d' % len(names)
        lines.append('  const V %s = O::template tern<0x%02X>(%s, %s, %s);' % (nm, node[1], *args))
        names[node] = nm
        return nm

    for u, out in enumerate(outs):
        nm = name(out)
        lines.append('  o%d = O::bxor(o%d, %s);' % (u + 1, u + 1, nm))
    w.write('// S%d: %d gates.\n' % (j + 1, len(names)))
    w.write('template <class O>\n')
    w.write('[[gnu::always_inline]] inline void sbox%d(typename O::V a1, typename O::V a2, '
            'typename O::V a3, typename O::V a4,\n' % (j + 1))
    w.write('                                          typename O::V a5, typename O::V a6, '
            'typename O::V& o1, typename O::V& o2,\n')
    w.write('                                          typename O::V& o3, typename O::V& o4) {\n')
    w.write('  using V = typename O::V;\n')
    w.write('\n'.join(lines) + '\n}\n\n')
    return len(names)


def main():
    with open('des_wide_sboxes.inc', 'w') as w:
        w.write('// Generated by gen_des_wide_sboxes.py: the DES S-boxes as three-input gates for the\n'
                '// bitsliced DES. a1..a6 are the S-box input bits b1..b6; o1..o4 receive the output\n'
                '// bits, most significant first, by XOR. Do not edit.\n\n')
        total = 0
        for j in range(8):
            c, outs = best_circuit(j)
            total += emit(j, c, outs, w)
        w.write('// %d gates in all.\n' % total)
    print('gates:', total, file=sys.stderr)


if __name__ == '__main__':
    main()
