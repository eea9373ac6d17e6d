// The same code text on both executors: each program runs in a fresh world on the tree executor
// (-oldexec) and on the bytecode interpreter, and what it prints must be the same. The programs are
// those of the script-level tests (tree executor, scripts, `with`, the script games of the runner).
// Where the two executors differ by design, the test says so and pins both outputs.
#include "debug/bytecode/BothExecutors.h"

#include "app/debugger/DebuggerTestSupport.h"
#include "engine/core/Profiler/Profiler.h"
#include "engine/debug/Debug_Wire.h"

#include <string>
#include <utility>

namespace {

using namespace bytecodetest;
using bothtest::Both;

const char* const kSamePrograms[] = {
    // Expressions.
    "a = 7; b = 2; print(a + b, a - b, a * b, a / b, a div b, a mod b, a % b)",
    "a = -7; b = 2; print(a div b, a mod b)",
    "a = 2; b = 3; print(a < b, a <= b, a == b, a != b, a <> b, a >= b, a > b, a = b)",
    "a = 6; b = 3; z = 0; print(a && b, a and z, z || z, a or z, a ^^ b, a xor z)",
    "a = 6; b = 3; print(a | b, a & b, a ^ b, a << 2, a >> 1)",
    "a = 6; print(!a, not 0.4, -a, +a, ~a, - -a)",
    // Reals divided by int constants and negated in place, in locals and as call arguments.
    "var a, b; a = 7; b = -a; print(a / 2, b / 4, -b, a / 2 / 2, -(a / 3), scr_add(-a, a / 7), b / -2)",
    "a = 2.5; print(a | 0, 3.5 | 0)",
    "s = 'ab'; t = s + 'cd'; n = 3; print(t, n * s, s < t, s == 'ab', s > 'b')",
    "e = ''; print(e + e, 'x' + e)",
    "a = 1; b = 2; c = 3; print(a + b * c, (a + b) * c, a - b - c, a < b == 1, -a * b)",
    "x = 0 && tick(); y = 1 || tick(); print(x, y)",
    "a = 10; a += 5; a -= 3; a *= 2; a /= 4; print(a); b = 12; b |= 3; b &= 6; b ^= 5; print(b)",
    "s = 'a'; s += 'b'; print(s)",
    "var t; t = \"\"; repeat (3) { t += \"ab\"; } print(t); x = \"q\"; x += \"r\"; x += \"\"; print(x);",
    // Appending to a local text in place: the text itself, values computed from other locals and calls.
    "var t, u; t = 'ab'; t += t; u = 'x'; t += u + 'y'; t += string(7); u += t; print(t, u)",
    "var t, i; t = ''; for (i = 0; i < 40; i += 1) t += 'abcdefgh'; print(t); t = 5; t += 2; print(t)",
    "var t, e; t = 'a'; e = ''; t += e; e += e; e += 'z'; print(t, e)",
    // A text grown by appends, then replaced, copied and grown again: every append starts from the
    // text the variable holds now.
    "var t, u, i; t = ''; for (i = 0; i < 30; i += 1) t += 'ab'; u = t; t = 'xy'; t += 'c'; u += 'd'; print(t, u); "
    "for (i = 0; i < 4; i += 1) { t = string(i * 11); t += 'q'; u = t; u += 'r'; print(t, u) } t = u; t += ''; print(t)",
    // Locals counted, compared and summed in one step, and their mixed-type fall-backs.
    "var a, i; a = 0; for (i = 0; i < 50; i += 1) { a = (a + i * 3) mod 17; } print(a, i); i -= 7; print(i)",
    "var i, n; n = 0; for (i = 10; i > 2; i -= 3) n += i; print(n, i); while (i <= 4) i += 1; print(i)",
    "var i, s; s = 'x'; i = 2; s += 'y'; i += i; print(s, i); i = 5; if (i == 5) print('eq'); if (i != 5) print('ne')",
    "var a, b; a = 1; b = 0.5; a += b; a *= 3; print(a, a mod 2, b * 4)",
    // Reals and call results with real constants: added, taken, multiplied, divided, stored and compared.
    "var a, s, i; a = 3; s = 0; for (i = 0; i < 5; i += 1) s += scr_add(i, a) * 0.5 + 1; print(s, a * 0.25, a - 1.5, "
    "a / 0.5, a + 0.5 < 4, a * 0.5 * 1.5); a = a * 0.5; print(a); g = a / 0.25; print(g); a = 0.5 - a / 0.125; print(a)",
    "var t, a; a[0] = 4; print(a[0] * 0.5, a[0] - 0.5 > 3, -a[0] / 0.25); t = 'ab'; print(t + '0.5')",
    // Arithmetic with an int constant stored straight into a local, over locals holding texts and arrays.
    "var a, b; a = 'text'; b = 7; a = b mod 4; print(a); a = 'again'; a = b - 1; print(a); a[2] = 1; a = b * 3; "
    "a = a + 2; print(a)",
    "var a, b; a = -7; b = 7.5; print(a mod 3, a mod -3, b mod 2, -6 mod 3, a mod 7, 9007199254740993 mod 10)",
    // Whole reals at the ends of the narrow division, and a result taken by a comparison at once.
    "var a; a = -2147483648; print(a mod -1, a mod 3, (a - 1) mod 7, -a mod 3, 2147483647 mod -1); a = -12; "
    "print(a mod 4, a mod -1, 0 mod 5, 4294967296 mod 7); if (a mod 5 == -2) print('eq'); if (a + 2 > -11) print('gt') "
    "else print('le'); a = 'x'; if (a + 'y' == 'xy') print('text')",
    // Two locals' sum, difference or product going on to an int constant's arithmetic and comparison.
    "var a, b; a = 7; b = -3; print((a + b) mod 3, (a - b) + 1, a * b - 2, (a + b) * 3, (b - a) mod 4, (b + b) mod 6); "
    "if ((a + b) mod 2 == 0) print('even'); if (a * b + 21 == 0) print('zero'); a = 0.5; print((a + b) mod 2, a * a * 8)",
    // Loops whose body is a test of two locals' arithmetic modulo a constant guarding a sum of two locals:
    // past the messages' due branch, on reals from a division, with the sum among the operands, against a
    // local limit and a negative divisor.
    "var i, s, d, k; k = 7; s = 0; for (i = 0; i < 3000; i += 1) if ((i + k) mod 3 == 0) s += i - k; print(s); "
    "d = 0.5; s = 0; for (i = 0; i < 50; i += 1) if ((i * d) mod 2 != 0) s += i * d; print(s); s = 1; "
    "for (i = 10; i > 0; i -= 1) if ((i - s) mod 2 == 0) s += i + i; print(s, i); s = 0; k = 40; "
    "for (i = 0; i < k; i += 1) if ((k - i) mod -4 == 0) s += k * i; print(s, i)",
    // Locals and arguments taken straight as the right operand of an add, sub or mul, and added onto a
    // local, over reals, texts and nothing.
    "var a, b, c; a = 2.5; b = 4; c = x * b - a; print(c); c = (a + 1) * b; print(c); c += a - b; c += b * a; "
    "print(c); a = 'p'; b = 'q'; c = (a + '') + b; print(c); c += a + b; print(c); a = 3; c = 1; c += a - 1; "
    "print(c, scr_mix(2, 3, 4), scr_mix(0.5, -2, 1.25), scr_sum3('a', 'b', 'c'), scr_sum3(1, 2, 3)); b = 2; "
    "c = a * b - a + b + a; print(c)",
    // Statements.
    "if (0.5) print('then') else print('else')",
    "n = 0; if (0.4999999999) print('if'); print(n)",
    "if 1 then print(1) else print(2); if 0 print(3)",
    "n = 0; while n < 5 do { n += 1; if n == 2 continue; print(n) }",
    "n = 0; do n += 1 until n >= 3; print(n)",
    "n = 0; do { n += 1; if n < 3 continue; break } until 0; print(n)",
    "for (i = 0; i < 6; i += 1) { if (i == 1) continue; if (i == 4) break; print(i) }",
    "for (i = 0; i < 0; i += 1) print(i); print(i)",
    "n = 0; repeat (2.4) n += 1; print(n); n = 0; repeat (3.4) n += 1; print(n); repeat (-2) print('x')",
    "n = 0; repeat 10 { n += 1; if n == 2 continue; if n == 4 break; print(n) }",
    "begin print(1); print(2) end",
    "while (1) { print('a'); exit; }; print('never')",
    "for (i = 0; i < 3; i += 1) { print(i); return 5 } print('never')",
    "var a, b; globalvar g; print('ran')",
    "for (i = 0; i < 5; i += 1) switch (i) { case 0: print('zero'); case 1: print('one'); break; "
    "case 1 + 1: continue; default: print('other') }",
    "k = 3; switch (k) { case k - 1: print('a'); case k: print('b') }",
    "s = 'x'; switch (s) { case 'x': print('x') }",
    "switch (5) { default: print('d'); case 5: print('five') }",
    "switch (7) { case 1: print(1) }; print('after')",
    // A run of case tests broken by a real constant and a computed case, left at a match, at the
    // default and with no match, over reals and a real near a case.
    "var v, k; k = 5; for (v = 0; v < 7; v += 0.5) switch (v) { case 1: print('one'); break; case 2: case 3: "
    "print('two or three', v); break; case 4.5: print('four and a half'); case k: print('k'); break; case 6: "
    "print(6); default: if (v == 6.5) print('last', v) } switch (3.0000000000001) { case 3: print('near') } "
    "switch ('b') { case 'a': print('a'); default: print('text') }",
    // A chain of text cases: prefixes, the empty text, a repeated case, a computed case breaking the chain,
    // a match after the default and no match.
    "var w, k, names; names[0] = 'red'; names[1] = ''; names[2] = 'redd'; names[3] = 'blue'; names[4] = 're'; "
    "names[5] = 'x'; names[6] = 'Red'; for (k = 0; k < 7; k += 1) switch (names[k]) { case 'red': print('red', k); "
    "break; case '': print('empty'); case 'blue': case 'blue': print('blue', k); break; case names[5]: print('x'); "
    "break; case 're' + 'dd': print('redd'); default: print('other', k); case 're': print('re', k) }",
    // The same tests on an element by a computed index, read where it lies: a match, no match with and
    // without a default, a break and a fall-through, and a body that writes the element it tested.
    "var k, names; names[0] = 'red'; names[1] = ''; names[2] = 're'; names[3] = 'blue'; for (k = 0; k < 4; k += 1) { "
    "switch (names[k mod 4]) { case 'red': print('red'); break; case '': print('empty'); case 're': print('re'); break; "
    "case 'blue': names[k mod 4] = 'gone'; print('b', names) } switch (names[3 - k]) { case 'blue': print('blue'); "
    "default: print('d', k); case 'red': print('r') } switch (names[(k + 1) mod 4]) { case 're': print('no default') } }",
    "switch (2) { case 1: print(1); case 2: case 3: print(3); exit; case 4: print(4) } print('never')",
    // Indices by a local mod a constant; breaks out of switches on an element and on a text value, each
    // dropping its value.
    "var a, i, k, t; a[0] = 'p'; a[1] = 'q'; a[2] = 'r'; for (i = 0; i < 7; i += 1) { k = i * 4; "
    "print(i, (k + 0.5) mod 3, a[i mod 3], a[k mod 3]); switch (a[k mod 3]) { case 'q': print('q'); break; default: print('d') } } "
    "i = 'x'; t = 0; switch (i) { case 'x': t = 1; break; case 'y': t = 2 } print(t, a[7 mod 3])",
    // Such indices from the ends of the int range, whole reals past it and -0, into a read and the text cases
    // of an element.
    "var a, i; a[0] = 'p'; a[1] = 'q'; a[2] = 'r'; i = 2147483647; print(a[i mod 3]); switch (a[i mod 3]) { "
    "case 'q': print('q'); break; default: print('d') } i = 4294967300; print(a[i mod 3]); i = -3; print(a[i mod 3]); "
    "i = -2147483648; print(a[i mod -1], a[i mod 2]); switch (a[i mod -1]) { case 'p': print('p') } "
    "i = 9007199254740993; print(a[i mod 10])",
    "x = 1; switch (x) { case 1: a = 1; default: a = 2; case 3: a = 3 } print(a)",
    // 2-D arrays grown by counted loops: new rows, appends to a row, rows by the counter with a fixed
    // column past the ends, and a shared array copied before its first write.
    "var g, h, k, i, j; for (i = 0; i < 3; i += 1) for (j = 0; j < 4; j += 1) g[i, j] = i * j; "
    "for (j = 2; j < 6; j += 1) g[1, j] = j - 1; for (i = 1; i < 5; i += 1) k[i, 2] = i + 0.5; h = g; "
    "for (j = 0; j < 3; j += 1) h[3, j] = j + 1; for (j = 3; j < 5; j += 1) g[0, j] = j * 2; print(g, h, k, "
    "g[1, 5], g[0, 4], h[3, 2], k[4, 2], k[2, 0])",
    // Variables.
    "x = 5; y = x; print(x, y)",
    "a[1] = 3; b = a; print(b)",
    "a[3] = 1; print(a, a[3], a[0])",
    "b[1,2] = 5; print(b, b[1,2])",
    "a[0] = 1; b = a; b[0] = 2; print(a[0], b[0])",
    "a[0] = 1; c = a; a[0] = 3; print(c[0])",
    "s[0] = 'x'; s[1] = s[0] + 'y'; print(s)",
    "a[2] = 1; a = 7; print(a)",
    "global.g = 4; print(global.g)",
    "globalvar gv; gv = 3; print(gv, global.gv)",
    "other.w = 5; print(other.w); (100001).w = 6; print(w)",
    // Reads and stores through ids held in a local, of two instances in turn: variables of the lists and a
    // built-in float.
    "var o, k, s; s = 0; for (k = 0; k < 6; k += 1) { o = 100003 + k mod 2; o.q = k; o.q += o.n; "
    "s += o.q + o.plain; o.plain = k * 0.5; } print(s, (100003).q, (100004).q, (100003).plain, (100004).plain)",
    // Reads through an id held in a local of another instance than the one last reached (a variable of the
    // lists added into a local, a built-in float, a variable stepped where it lies, a text), the deactivated
    // one too.
    "var o, k, s; s = 0; (100003).plain = 1.5; (100004).plain = 2.25; for (k = 0; k < 9; k += 1) { "
    "o = 100002 + k mod 4; s += o.n; s = s * 2 + o.n + o.plain; o = 100004 - k mod 3; o.n += 1; s += o.plain; } "
    "(100002).t3 = 'txt'; o = 100003; o.n -= 1; o = 100002; print(s, o.t3, (100002).n, (100003).n, (100004).n, "
    "(100005).n)",
    // A text read through an id held in a local, of another instance than the one last reached, then
    // written over where it lay: the read holds a copy of its own.
    "var o, s, k; for (k = 0; k < 3; k += 1) { (100002).t3 = 'txt' + string(k); o = 100003; s = o.n; o = 100002; "
    "s = o.t3; (100002).t3 = k; print(s, o.t3); }",
    // Stores through an id held in a local that add the variable to each instance in turn (the deactivated
    // one too), texts stored and then replaced by reals, and a local holding an object, all, global or self.
    "var o, k; for (k = 0; k < 8; k += 1) { o = 100002 + k mod 4; o.w2 = k; o.t2 = 'a' + string(k); if (k < 4) "
    "o.t2 = k; } print((100002).w2, (100003).w2, (100004).w2, (100005).w2, (100002).t2, (100003).t2); o = 1; "
    "o.w2 = 40; o = all; o.w3 = 41; o = global; o.w4 = 42; o = self; o.w5 = 43; print((100002).w2, (100004).w2, "
    "(100003).w2, w3, (100004).w3, global.w4, w5)",
    "(1).u = 8; all.t = 9",
    "s = ''",
    "print(fps)",
    "var i; i = 2; print(i)",
    "print(i)",
    "i = 1; var i; i = 5; print(i, self.i)",
    "var i, s; s = 0; for (i = 0; i < 100; i += 1) s += i; print(s, i)",
    // A `for` loop's test keeps the comparison tolerance: ten steps of 0.1 land within it of 1.
    "var i, n; n = 0; for (i = 0; i < 1; i += 0.1) n += 1; print(n, i > 0.99); for (i = 0.5; i < 3; i += 1) n += i; print(n, i)",
    "var i, n; n = 0; for (i = 9; i < 3; i += 1) n += 1; for (i = 0; i < 4; i += 1) { n += 1; i += 0.5 } print(n, i)",
    // `with`, where the visiting order does not differ.
    "with (2) print(n)",
    "with (7) print(n)",
    "with (100003) print(n)",
    "with (100005) print(n)",
    "with (100099) print(n)",
    "with (noone) print(n)",
    "with (other) print(n)",
    "with (self) print(n)",
    "with (-6) print(n)",
    "with (100003) { print(n, other.n); with (other) print(n, other.n) } print(n, other.n)",
    "with (self) continue; print('after')",
    "with (2) { print(n); exit } print('never')",
    // Scripts.
    "print(scr_add(2, 3), scr_fib(15), scr_add('a', 'b'))",
    "x = scr_nest(10); scr_args('a', 2); print(x)",
    "print(scr_deep(900))",
    "print(scr_count(1, 2, 3), scr_count())",
    // A text only in the last argument of calls of one to four arguments, released after each call.
    "print(scr_count('a'), scr_count(1, 'b'), scr_count(1, 2, 'c'), scr_count(1, 2, 3, 'd'))",
    "print(scr_id(1.5), scr_id('t'), scr_id(scr_id(2)) + scr_add(1, 2), scr_id(), scr_id(scr_fib(10)) + scr_id(-0.5))",
    "print(scr_with_ret(2), scr_with_ret(-2), n); with (100003) print(scr_with_ret(n), n)",
    "print(scr_with_other(1), n, other.n); scr_with_other(0); print(n, other.n); "
    "with (100003) { print(scr_with_other(1), n, other.n); print(scr_add(n, 0), n, other.n) }",
    "scr_outer('p', 'q', 1.5); scr_outer('r', 's'); argument4 = 'top'; scr_outer(1, 't'); print(argument4)",
    // The script games of the runner.
    "print(string(1 + 2 * 3 - 4 / 2))",
    "var i, s; s = \"\"; for (i = 0; i < 3; i += 1) s += string(i); repeat (2) s += \"r\"; i = 0; "
    "while (i < 2) { i += 1; s += \"w\"; } do { i -= 1; s += \"d\"; } until (i <= 0); print(s);",
    "var i, s; s = \"\"; for (i = 0; i < 10; i += 1) { if (i == 2) continue; if (i == 5) break; "
    "switch (i) { case 0: s += \"z\"; break; case 1: case 3: s += \"o\"; break; default: s += \"x\"; } } print(s);",
    "var a; a[0] = 1; a[2] = 3; a[1, 1] = 5; print(a[0] + a[2] + a[1, 1]);",
    // Local arrays indexed by expressions, calls and other elements, inside and outside `with`.
    "var a, b, i; for (i = 0; i < 5; i += 1) { a[i] = i * i; b[i, 1] = -i; } i = 2; a[i + 1] += 10; "
    "print(a[3], a[a[1] + 1], b[4, 1], a[scr_add(i, 1)], b[a[1], 1]); with (other) { a[i] = n; b[1, a[1]] = 'w' } "
    "print(a[2], b[1, 1]); i = 'x'; a[0] = i; i = a; i[1] = 'c'; print(a[0], a[1], i[1])",
    // Elements that own texts and arrays shared by two locals, in counted loops.
    "var a, i; a[0] = 'x'; a[1] = 'y'; for (i = 0; i < 2; i += 1) a[i] += 'z'; print(a[0], a[1])",
    "var a, b, i; a[0] = 1; a[1] = 2; b = a; for (i = 0; i < 2; i += 1) b[i] = 9; print(a[0], a[1], b[0], b[1]); "
    "for (i = 0; i < 2; i += 1) a[i] = 7; print(a[0], b[0])",
    "var i, j, n; n = 0; for (i = 0; i < 3; i += 1) for (j = 10; j > 4; j -= 2) n += i * j; print(n, i, j)",
    // Locals stored into local elements: new elements, a shared array, a text and elements in place.
    "var a, b, c, i; for (i = 0; i < 3; i += 1) a[i] = i; c = a; for (i = 0; i < 3; i += 1) c[i] = i; "
    "b = 'w'; a[1] = b; i = 2; a[i] = i; print(a[0], a[1], a[2], c[1])",
    // Stores past the end, over elements that own texts and into a local that is no array.
    "var a, b, i; for (i = 0; i < 3; i += 1) a[i] = 's'; for (i = 0; i < 4; i += 1) a[i] = i; b = 5; i = 2; b[i] = i; "
    "print(a[0], a[3], b[0], b[2])",

    // Counted loops of one statement over locals and local elements, long enough to pass the message
    // pump's count: sums of the counter, of an unchanging local, of the sum itself and of the counter
    // into itself; elements stored from the counter and from an unchanging local, at the counter and at
    // an unchanging index; sums of elements by the counter and at a fixed index; texts in the elements.
    "var i, s, b; s = 0; b = 3; for (i = 0; i < 9000; i += 1) s += i; print(s, i); for (i = 0; i < 5000; i += 1) s += b; "
    "print(s, i); for (i = 0; i < 6; i += 1) s += s; print(s); for (i = 1; i < 40; i += 1) i += i; print(i); "
    "s = 0; for (i = 0; i < 1; i += 0.1) s += i; print(s, i)",
    "var a, i, j, b, s; for (i = 0; i < 7000; i += 1) a[i] = i; s = 0; for (i = 0; i < 7000; i += 1) s += a[i]; print(s); "
    "b = 2.5; j = 3; for (i = 0; i < 5; i += 1) a[i] = b; for (i = 0; i < 5; i += 1) a[j] = i; s = 0; "
    "for (i = 0; i < 9; i += 1) s += a[j]; print(a[0], a[3], a[4], s); for (i = 0; i < 3; i += 1) a[i] = 't'; "
    "s = 0; a[5] = 7; for (i = 3; i < 6; i += 1) s += a[i]; print(s)",
    "var a, b, c, i, s; a[0] = 1; a[1] = 1; c = a; for (i = 0; i < 2; i += 1) c[i] = i; s = ''; "
    "for (i = 0; i < 3; i += 1) a[i] = string(i); for (i = 0; i < 3; i += 1) s += a[i]; print(s, c[0], a[0]); "
    "b = 'w'; for (i = 0; i < 2; i += 1) a[i] = b; print(a[0], a[1])",
    // Appends into the spare room of a row shared by three locals: the other holders' copy first, the
    // owner's lengthen the shared row in place (past a gap of zeros too).
    "var a, b, c, i; for (i = 0; i < 10; i += 1) a[i] = i; b = a; c = a; for (i = 10; i < 12; i += 1) b[i] = i * 2; "
    "i = 12; a[i] = -i; print(array_length_1d(c), c[10], c[11]); for (i = 10; i < 12; i += 1) a[i] = -i; "
    "s = 0; for (i = 0; i < 13; i += 1) s += a[i] + c[i]; "
    "print(array_length_1d(a), array_length_1d(b), array_length_1d(c), a[11], b[11], c[12], s)",

    // An instance variable's array written past its end within the row's room, one element on and past a gap of
    // zeros, in and out of the inline room, then shared with another variable (its copy first).
    "var i, s; gv = 0; gv[0] = 1; s = 7; i = 3; gv[i] = s; i = 4; gv[i] = i * 2; "
    "for (i = 5; i < 12; i += 1) gv[i] = i * 2; i = 14; gv[i] = s; s = 0; "
    "for (i = 0; i < array_length_1d(gv); i += 1) s += gv[i] * (i + 1); "
    "print(array_length_1d(gv), gv[2], gv[3], gv[13], s); gw = gv; i = 15; gv[i] = s; i = 20; gw[i] = i * 2; "
    "print(array_length_1d(gv), array_length_1d(gw), gv[14], gw[15])",

    // Elements of a kind that owns nothing but is no real, read and stored by the local element forms.
    "var a, b, i, s; a[0] = nothing(); a[1] = 2; for (i = 0; i < 2; i += 1) b[i] = a[i]; "
    "for (i = 0; i < 2; i += 1) { s = a[i]; print(s, b[i], is_undefined(s)); } s = 1; i = 1; s += a[i]; print(s)",
    // Elements of every kind read by constant indices: pushed, passed to built-ins and stored whole.
    "var a, b, s; a[0] = nothing(); a[1] = int64(7); a[2] = 'tx' + ''; b[0] = 3; a[3] = b; s = a[0]; "
    "print(is_undefined(s), is_undefined(a[0])); s = a[1]; print(s, a[1], string(a[2]), a[2] + 'y'); "
    "s = a[3]; print(s[0], array_length_1d(a[3])); s = a[2]; a[2] = 0; print(s, a[2])",

    "globalvar gg; gg = 4; global.h = 5; var v; v = gg + global.h; print(v);",

    // Loops of one statement over a local 2-D array: sums along a row, down a column and on the diagonal,
    // stores of two locals' arithmetic into them, over a shared array (its copy first), past a row's end,
    // over an element holding a text, by a counter that is also the sum, long enough to pass the pump.
    "var a, b, c, i, j, s, t; for (i = 0; i < 3; i += 1) for (j = 0; j < 4; j += 1) a[i, j] = i * 10 + j; b = a; "
    "i = 1; for (j = 0; j < 4; j += 1) b[i, j] = j - i; s = 0; for (i = 0; i < 3; i += 1) for (j = 3; j >= 0; j -= 1) "
    "s += a[i, j]; t = 0; j = 2; for (i = 0; i < 3; i += 1) t += b[i, j]; print(s, t, a[1, 2], b[1, 2]); "
    "for (i = 0; i < 3; i += 1) s += a[i, i]; for (j = 0; j < 3; j += 1) a[j, j] = j * j; i = 2; "
    "for (j = 0; j < 6; j += 1) a[i, j] = s + j; for (j = 0; j < 9; j += 1) a[i, j] = j - s; a[0, 2] = 'w'; i = 0; "
    "for (j = 0; j < 5; j += 1) a[i, j] = j * i; print(s, a[0, 2], a[0, 4], a[1, 1], a[2, 2], a[2, 5], a[2, 8], "
    "b[0, 1]); i = 0; "
    "for (j = 0; j < 2; j += 1) i += b[i, j]; print(i, j); i = 1; for (j = 0; j < 5000; j += 1) c[i, j] = j + i; "
    "for (j = 0; j < 5000; j += 1) c[i, j] = j * i; s = 0; for (j = 0; j < 5000; j += 1) s += c[i, j]; print(s, j)",

    // Loops whose limit is a local, and tests other than <: long enough to pass the message pump;
    // a body that changes the limit, a limit that is the counter, a limit of another kind; counting down.
    "var i, s, n, b; n = 9000; s = 0; for (i = 0; i < n; i += 1) s += i; print(s, i); i = 0; "
    "while (i < n) { s -= i; i += 1; } print(s, i); b = 0.5; n = 10; for (i = 0; i < n; i += 1) n += b; print(n, i); "
    "for (i = 0; i < n; i += 1) { n -= 1; } print(n, i); for (i = 0; i < i; i += 1) s += 1; print(s, i); "
    "n = 7.5; s = 0; for (i = 0; i <= n; i += 1) s += i; print(s, i); n = 3000; for (i = n; i > 0; i -= 1) s += n; "
    "print(s, i); for (i = 0; i != n; i += 1) s += i; print(s, i); for (i = 0; i >= n; i += 1) s += 1; print(s, i)",
    "var a, i, n, s; n = 6000; for (i = n - 1; i >= 0; i -= 1) a[i] = i; s = 0; for (i = 1; i <= n - 1; i += 1) s += a[i]; "
    "print(s, array_length_1d(a)); for (i = 0; i < n; i += 1) a[i] = n; s = 0; for (i = 0; i < n; i += 1) s += a[i]; "
    "print(s); n = 'x'; a = 0; for (i = 0; i < 3; i += 1) a += i; print(a, n)",
    "var i, n, s; n = 4; s = 0; for (i = 0; i < n; i += 1) s += i; n = 2; for (i = 0; i < n; i += 1) { s += i; n = 5; } "
    "print(s, n, i); i = 0; n = 6; do { s += i; i += 1 } until (i >= n); print(s, i)",
    // Loops of one sum of two locals' arithmetic: by the counter and a fixed local, each operation, past the message
    // pump's count, a counter with fractions and counting down, limits in a local, in an argument and in a NaN, and
    // the sum being the limit, the counter or an operand (each read afresh every turn then).
    "var i, s, n, k, d; s = 0; k = 3; for (i = 0; i < 5000; i += 1) s += i * i; print(s, i); for (i = 0.25; i < 4; "
    "i += 0.5) s += i * k; print(s, i); n = 7; for (i = 0; i < n; i += 1) s += k - i; print(s, i); for (i = 10; i > 0; "
    "i -= 1.5) s += i + i; print(s, i); s += scr_upto(9.5, 2) + scr_upto(-1, 0); n = 40; for (i = 0; i < n; i += 1) "
    "n += k - i; print(n, i); s = 1; for (i = 0; i < 6; i += 1) s += s * k; print(s, i); for (i = 0; i < 50; i += 1) "
    "i += k * k; print(i); d = not_a_number(); s = 0; for (i = 0; i < d; i += 1) s += i * i; for (i = 0; i <= 3; "
    "i += 1) s += k * i; print(s, i); d = 0.5; for (i = 0; i < 2.75; i += d) s += d * d; print(s, i)",
    // Comparisons of two reals and of two texts, in conditions and as values.
    "var p, q, r; p = 1; q = 2; r = 'b'; print(p < q, p >= q, p == p, q != p); if (p < q) print('lt'); "
    "if (q <= p) print('le'); p = 'a'; print(p < r, r > p, p == r); if (p < r) print('text lt'); "
    "x = 3; y = 4; print(x < y, x > y); while (x < y) x += 0.25; print(x)",
    // Texts of locals compared with constants, with each other and with texts of instances.
    "var c, d, i, n; c = 'a' + 'b'; d = 'a' + 'c'; u = c; n = 0; print(c == 'ab', c != 'ab', c < d, d >= c, c == u, "
    "'x' > c); for (i = 0; i < 30; i += 1) { c = string(i mod 7); if (c == '4') n += 1; "
    "if (c < '2') n += 10; if (c == d + '') n += 100; if (c == u) n += 1000; } print(n, c, d)",
    // Texts made by a built-in with a text form stored into locals and into variables of self and other
    // (one that held an array first), compared with constants, short ones over longer ones too.
    "var i, n, c; n = 0; tc[1] = 2; for (i = 1; i <= 24; i += 1) { c = string(i mod 10); tc = string(i * 7); "
    "if (tc == '21') n += 1; if (c == '9') n += 100; other.oc = string(i * 11); if (other.oc == '99') n += 10; } "
    "print(n, tc, other.oc, c); tc = tc + 'z'; other.oc = tc; tc = 3; print(tc, other.oc)",
    // Instance variables of self and other: reals added in place, a text and an array replaced by reals
    // and back, a name declared globalvar, a variable read before it is written.
    "var i; a1 = 5; for (i = 0; i < 3000; i += 1) a1 += i; print(a1); t1 = 'x'; t1 = 3; print(t1); t1 = 'y'; "
    "print(t1 + 'z'); r1[0] = 1; r1 = 2; print(r1); r1[1] = 4; print(r1[1]); globalvar g2; g2 = 7; g2 += 1; "
    "print(g2, global.g2); with (other) { o1 = 4; o1 += 1; } other.o2 = 6; other.o2 += other.o1; "
    "print(other.o1, other.o2); u1 = u1 + 1; print(u1)",
    // repeat: long enough to pass the pump, nested, left by break, counts of 0, below 0 and from a local.
    "var i, s, n; s = 0; i = 0; repeat (5000) { s += i; i += 1; } print(s, i); repeat (3) repeat (4) s += 1; print(s); "
    "repeat (10) { s += 1; if (s > 10005) break; } print(s); repeat (0) s = 0; repeat (-3) s = 0; print(s); "
    "n = 7; repeat (n) { n -= 1; s += 1; } print(s, n); repeat (4) { if (s mod 2) { s += 1; continue; } s += 3; } print(s)",
    // Constants and comparisons stored whole over locals and variables of self, other and globalvar names
    // that held a text, an array, a real or nothing, twice over (the second store finds the variable);
    // reals and texts added to locals.
    "var l, m, k; for (k = 0; k < 2; k += 1) { l = 'text'; l = 3; m[1] = 2; m = 5; print(l, m); l = 2 > 1; m = l < 0; "
    "print(l, m + 1); iv = 'a'; iv = 7; ia[2] = 1; ia = -4; print(iv, ia); iv = 1 < 0; ia = 0.25; print(iv, ia + 1); "
    "other.oi = 'z'; other.oi = 9; print(other.oi); with (other) { wi = 3; wi = 2 == 2; } print(other.wi); "
    "nv = 12; nv = nv + 1; globalvar gz; gz = 'g'; gz = 6; print(nv, gz, global.gz); x = 5; y = x > 2; print(x, y); "
    "l = 1; l += 0.5; l += l * 2; l += x; m = 'a'; m += 'b'; m += string(l); print(l, m); }",
    // Loops of one statement on arrays of self, other and the globals, and scans: grown from nothing, read
    // past the message pump's count, shared with another variable (its copy first), holding texts, by a fixed index,
    // and into a variable that holds no array.
    "var i, s, b, t; s = 0; for (i = 0; i < 6000; i += 1) ia[i] = s; for (i = 0; i < 6000; i += 1) ia[i] = i; "
    "for (i = 0; i < 6000; i += 1) s += ia[i]; "
    "print(s); ib = ia; b = 2.5; for (i = 0; i < 3; i += 1) ib[i] = b; print(ia[1], ib[1]); "
    "for (i = 0; i < 3; i += 1) ia[i] = 't'; t = ''; for (i = 0; i < 3; i += 1) t += ia[i]; "
    "for (i = 0; i < 3; i += 1) ia[i] = i; print(t, ia[0], ia[2]); for (i = 0; i < 4; i += 1) other.oa[i] = b; "
    "s = 0; b = 1; for (i = 0; i < 9; i += 1) s += other.oa[b]; print(s, other.oa[3]); "
    "for (i = 0; i < 5000; i += 1) global.ga[i] = i; s = 0; for (i = 4999; i >= 0; i -= 1) s += global.ga[i]; "
    "print(s, global.ga[4999]); i = 4000; b = 4500.5; while (global.ga[i] < b) i += 1; print(i); i = 4998; "
    "while (global.ga[i] >= b) i -= 2; print(i); other.oa[3] = 1; i = 0; while (other.oa[i] == 2.5) i += 1; "
    "print(i); iz = 4; for (i = 0; i < 2; i += 1) iz[i] = i; print(iz[1])",
    // Texts appended to in variables of self, other and the globals, reading themselves, past their room,
    // after a call that may change variables; a real added to with a text constant nearby.
    "var i; u = ''; for (i = 0; i < 40; i += 1) u += 'ab'; v = 'c'; for (i = 0; i < 5; i += 1) v += string(i) + ','; "
    "other.o = 'x'; other.o += other.o + 'y'; global.g = 'k'; global.g += 'z' + v; r = 1; r += 2; "
    "print(string(u == '') + u, v, other.o, global.g, r)",
    // 2-D elements by local indices in a local and in self, other and the globals: a text and nothing in
    // elements, a shared array written (its copy first), a read past a row's end.
    "var a, b, i, j, s; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) { a[i, j] = i * 10 + j; "
    "g[i, j] = i - j; other.og[i, j] = j; global.gg[i, j] = i; } i = 2; j = 1; "
    "s = a[i, j] + g[i, j] + other.og[i, j] + global.gg[i - 1, j + 1]; i = 1; j = 1; "
    "s += a[i, j - 1] + a[i + 1, j] + g[i - 1, j + 1]; j = 4; a[i, j] = 5; g[i, j] = 'w'; b = a; "
    "i = 2; j = 0; b[i, j] = 99; a[i - 1, j + 1] = 77; print(s, a[i, j], b[i, j], a[1, 1], b[1, 1], g[1, 4]); "
    "a[0, 5] = nothing(); i = 0; j = 5; s = a[i, j]; print(is_undefined(s)); j = 2; s = 0; "
    "for (i = 0; i < 3; i += 1) s += a[i, j] + a[i, j - 2] * 100; print(s, a[i - 2, j + 2])",
    // Sums of 2-D elements of one array by the same two locals, in a local and in self, other and the globals:
    // reals, texts (their own forms then), a shared array, a sum stored into an instance variable.
    "var a, b, i, j, n, s; s = 0; for (i = 0; i < 4; i += 1) for (j = 0; j < 4; j += 1) { a[i, j] = i * 4 + j; "
    "g[i, j] = j - i; other.og[i, j] = i * j; global.gg[i, j] = 0.5 * i; } b = a; for (i = 1; i < 3; i += 1) "
    "for (j = 1; j < 3; j += 1) { n = a[i - 1, j - 1] + a[i - 1, j] + a[i, j + 1] + a[i + 1, j + 1] + a[i, j]; "
    "s += n + g[i, j - 1] + g[i + 1, j] + other.og[i, j] + other.og[i - 1, j + 1] + other.og[i + 1, j]; "
    "s += global.gg[i, j] + global.gg[i - 1, j]; iv = b[i, j] + b[i + 1, j - 1]; s += iv; } print(s, n, iv); "
    "a[1, 1] = 'x'; a[1, 2] = 'y'; i = 1; j = 1; n = a[i, j] + a[i, j + 1]; print(n); a[1, 1] = 2; a[1, 2] = 3; "
    "n = a[i, j] + a[i, j + 1] + a[i - 1, j]; print(n)",
    // Swaps through a local of elements of self's, other's and the global arrays: reals, an index swapped with
    // itself, texts (the single forms then), a local that held a text, a shared array (its copy first).
    "var i, j, t, k; for (k = 0; k < 6; k += 1) { qa[k] = k * 1.5; other.qb[k] = -k; global.qc[k] = k; } "
    "for (k = 0; k < 5; k += 1) { i = k; j = 5 - k; t = qa[i]; qa[i] = qa[j]; qa[j] = t; "
    "t = other.qb[i]; other.qb[i] = other.qb[j]; other.qb[j] = t; t = global.qc[j]; global.qc[j] = global.qc[i]; "
    "global.qc[i] = t; } print(qa[0], qa[1], qa[5], other.qb[0], other.qb[4], global.qc[2], global.qc[5], t); "
    "i = 2; j = 2; t = qa[i]; qa[i] = qa[j]; qa[j] = t; qa[3] = 'x'; j = 3; t = qa[i]; qa[i] = qa[j]; qa[j] = t; "
    "print(qa[2], qa[3], t); t = 'y'; i = 0; j = 1; t = qa[i]; qa[i] = qa[j]; qa[j] = t; qd = qa; "
    "t = qd[i]; qd[i] = qd[j]; qd[j] = t; print(qa[0], qa[1], qd[0], qd[1], t)",
    // Text elements of a local array read by computed indices and added to a text the stack holds (an
    // element's copy, a sum, a constant, a local's copy, an empty text), then a real element added to a real.
    "var a, b, i, t, u; a[0] = 'Ka' + ''; a[1] = 'ro' + ''; a[2] = ''; a[3] = 'abcdefghijklmnopqrstuvwxyz'; "
    "b[0] = 2; u = 'x' + ''; for (i = 0; i < 6; i += 1) { t = a[i mod 4] + a[(i + 1) mod 4] + a[(i + 3) mod 4]; "
    "u = u + a[i mod 4]; print(t, 'q' + a[(i + 1) mod 4], b[0] + b[i * 0], u); } print(a[0], a[1], a[2], a[3])",
    // A switch of 24 cases with a break each inside a loop and nested ifs: more labels and more branches
    // waiting for their label than one generation keeps beside it.
    "var t; t = 0; for (i = 0; i < 27; i += 1) { switch (i) { case 0: t += 1; break; case 1: t += 2; "
    "break; case 2: t += 3; break; case 3: t += 4; break; case 4: t += 5; break; case 5: t += 6; break; "
    "case 6: t += 7; break; case 7: t += 8; break; case 8: t += 9; break; case 9: t += 10; break; case "
    "10: t += 11; break; case 11: t += 12; break; case 12: t += 13; break; case 13: t += 14; break; case "
    "14: t += 15; break; case 15: t += 16; break; case 16: t += 17; break; case 17: t += 18; break; case "
    "18: t += 19; break; case 19: t += 20; break; case 20: t += 21; break; case 21: t += 22; break; case "
    "22: t += 23; break; case 23: t += 24; break; default: t += 100 } if (i > 3) { if (i > 9) { if (i > "
    "20) t -= 1 else t -= 2 } else t += 0.5 } print(i, t) }",
};

TEST_F(Both, SameOutput) {
  for (const char* source : kSamePrograms) {
    std::string tree = RunOn(false, source);
    std::string bytecode = RunOn(true, source);
    EXPECT_EQ(tree, bytecode) << source;
    // Failing alike on both sides would prove nothing: each program here runs to its end.
    EXPECT_EQ(tree.find("error"), std::string::npos) << tree << source;
  }
}

// A remainder of 0 keeps the dividend's sign as the interpreter's mod gives it (-0 for a dividend below 0
// or of -0, whole in the int range, at its low end, or beyond it), through a local's mod by a constant, a
// computed value's and a local's by a local. (The tree executor gives every 0 unsigned.)
TEST_F(Both, ARemainderOfZeroKeepsTheDividendsSign) {
  EXPECT_EQ(RunBytecode("var a, b, c, d; a = -6; b = 0; b = -b; c = -2147483648; d = 3; "
                        "print(sign_bit(a mod 3), sign_bit(b mod 5), sign_bit((a - 3) mod 3), sign_bit(a mod d), "
                        "sign_bit(6 mod -3), sign_bit(c mod -1), sign_bit(c * 4 mod 8), sign_bit(-7 mod 3), "
                        "sign_bit(b mod d))"),
            "1 1 1 1 0 1 1 1 1\n");
}

// script_execute of an index held in a variable, at the top and inside a script: a callee writing slots
// beyond its count, callees after it reading those slots (zero again, also where one call site runs again
// after another placed more), and each caller's slots as they were, run apart (under the error hook) and
// entered as frames.
TEST_F(Both, ScriptsRunByIndexSeeTheirOwnArgumentsOnly) {
  const char* source =
      "var s; s = scr_clobber; argument1 = 'keep'; print(script_execute(s, 'a'), argument1, argument3); "
      "print(script_execute(scr_beyond, 1), script_execute(scr_beyond, 2, 3, 4, 5, 6, 7), scr_beyond(8)); "
      "s = scr_outer; script_execute(s, 'p', 'q', 1.5); argument4 = 'top'; argument5 = 3; "
      "print(script_execute(scr_beyond, 1, 2), script_execute(scr_id, 'x' + argument4), argument4, argument1, "
      "argument5); "
      "print(scr_texts(script_execute(scr_clobber, 'b'), script_execute(scr_beyond, 4, 0, 1), 2)); "
      "print(scr_run_then(scr_clobber, 'c'), scr_run_then(scr_beyond, 5), argument5); "
      "for (s = 0; s < 2; s += 1) print(script_execute(scr_beyond, 2, 3, 4, 5, 6, 7), script_execute(scr_beyond, 1))";
  const char* expected = "az keep 0\n1 742 8\nqz p q 1.50 0 0\n0 0 3\n1 xtop top keep 3\nbz14bz9-1\ncz00 500 3\n"
                         "742 1\n742 1\n";
  EXPECT_EQ(RunOn(false, source), expected);
  EXPECT_EQ(RunOn(true, source), expected);
  EXPECT_EQ(RunWithoutErrorHook(source), expected);
}

// Scripts run by an index read the reals pushed above the index where they lie: each argument, by name and
// as argument[k], after calls at the same depth that placed more or fewer, with a run by index as an
// argument; a text among them, or a callee that writes an argument or reads one beyond the count, has them
// placed.
TEST_F(Both, ScriptsRunByIndexReadTheRealsAboveTheIndex) {
  const char* source =
      "var s, c, m, i; s = scr_sum3; c = scr_state_at; m = scr_max; for (i = 0; i < 3; i += 1) "
      "print(script_execute(s, i, 2, 3), script_execute(c, i, i * 3), script_execute(m, 4, i), "
      "script_execute(c, script_execute(s, 1, i, 1), 9), script_execute(m, 'p', 'q'), script_execute(m, i * 3, 5), "
      "script_execute(scr_beyond, i, 1, 2), script_execute(scr_clobber, 'q'), script_execute(scr_id, i))";
  std::string tree = RunOn(false, source);
  EXPECT_EQ(tree.find("error"), std::string::npos) << tree;
  EXPECT_EQ(RunOn(true, source), tree);
  EXPECT_EQ(RunWithoutErrorHook(source), tree);
  EXPECT_EQ(tree, "5 0 4 92 q 5 20 qz 0\n6 -2 4 93 q 5 21 qz 1\n7 62 4 94 q 6 22 qz 2\n");
}

// An index that is a fraction, or -0, runs the script it rounds to, also from a call site that ran the whole
// index next to it just before; the run with no error hook enters the scripts as frames.
TEST_F(Both, AFractionOfAnIndexRunsTheScriptItRoundsTo) {
  const char* source =
      "var s, i, t; s = scr_max; t = ''; for (i = 0; i < 4; i += 1) t += string(script_execute(s + (i mod 2) * 0.6, "
      "1, 2, 'p')) + string(script_execute(s + 0.4, 3, 1)) + string(script_execute((i mod 2 - 1) * 0, 1, 2)); print(t)";
  const char* expected = "233p33233p33\n";
  EXPECT_EQ(RunOn(false, source), expected);
  EXPECT_EQ(RunOn(true, source), expected);
  EXPECT_EQ(RunWithoutErrorHook(source), expected);
}

// Each run by index counts as a nested execution only while it runs: a loop of many more runs than the
// limit of nested executions, from the outermost code and from inside a script, runs every one.
TEST_F(Both, RunsByIndexInALoopEachCountBackTheirNesting) {
  const char* source =
      "var s, i, t; s = scr_id; t = 0; for (i = 0; i < 600; i += 1) t += script_execute(s, 1); "
      "print(t, scr_run_then(scr_id, 2), script_execute(scr_run_then, s, 3))";
  std::string tree = RunOn(false, source);
  EXPECT_EQ(tree.substr(0, 4), "600 ");
  // A fresh world with its scripts ready, then the run with no error hook, so that the scripts are entered
  // as frames.
  EXPECT_EQ(RunOn(true, "print(script_execute(scr_id, 'p'))"), "p\n");
  EXPECT_EQ(RunWithoutErrorHook(source), tree);
}

// One call site running by index, turn by turn, callees with locals (one cache slot's worth and more) and
// callees without: each run runs its own script, and each callee with locals finds them made ready on
// every run, the first and the later ones, entered as frames too.
TEST_F(Both, ACallSiteRunningSeveralScriptsRunsEachAndMakesItsLocalsReady) {
  const char* source =
      "var s, i, t; s[0] = scr_id; s[1] = scr_upto; s[2] = scr_max; s[3] = scr_lmix; t = ''; "
      "for (i = 0; i < 12; i += 1) t += string(script_execute(s[i mod 4], i mod 3, 4, 1)) + ' '; print(t)";
  std::string tree = RunOn(false, source);
  EXPECT_EQ(tree.find("error"), std::string::npos) << tree;
  EXPECT_EQ(RunOn(true, source), tree);
  EXPECT_EQ(RunWithoutErrorHook(source), tree);
}

// A text among the arguments of a script run by index whose callee reads the reals above the index where
// they lie is placed instead, so that the return releases it: in the first, the middle and the last place,
// the blocks a loop of such runs leaves do not grow with its turns. No error hook is set, so that the runs
// are entered as frames of the loop.
TEST_F(Both, TextArgumentsOfARunByIndexAreReleasedByTheReturn) {
  RunOn(true, "");
  for (const char* arguments : {"t + string(k), 1, 2", "1, t + string(k), 2", "1, 2, t + string(k)"}) {
    SCOPED_TRACE(arguments);
    auto blocksLeft = [&](int turns) {
      std::string source = "var s, t, k, r; s = scr_middle; t = 'a text longer than a slot holds inside'; "
                           "for (k = 0; k < " + std::to_string(turns) + "; k += 1) r = script_execute(s, " +
                           arguments + "); print(r)";
      int64_t before = MemoryManager::TotalBlocks();
      std::string last = arguments[0] == 't'   ? "1"
                         : arguments[3] == 't' ? "a text longer than a slot holds inside" + std::to_string(turns - 1)
                                               : "2";
      EXPECT_EQ(RunWithoutErrorHook(source.c_str()), last + "\n");
      return MemoryManager::TotalBlocks() - before;
    };
    blocksLeft(20);
    EXPECT_EQ(blocksLeft(200), blocksLeft(20));
  }
}

// A script run by index that fails under an error hook ends alone, as a run of its own: its value is 0 and
// its caller goes on, also from inside a script run by index, and the next run from the same call runs.
TEST_F(Both, AFailedScriptRunByIndexEndsAloneAndItsCallerGoesOn) {
  const char* source =
      "var s, i, out; s = scr_fail; out = ''; for (i = 0; i < 4; i += 1) out += string(script_execute(s, 6, i mod 3)) + ' '; "
      "print(out, 'on'); print(scr_run_then(scr_fail, 1), script_execute(scr_run_then, scr_fail, 5))";
  EXPECT_EQ(RunOn(true, source),
            "0 6 3 0  on\n000 000\nvm error: DoDiv :: Divide by zeroDoDiv :: Divide by zeroDoDiv :: Divide by zero"
            "DoDiv :: Divide by zero");
}

// While the call trace is on, a script run by index is traced as the run of its own that the built-in
// starts; the same script run while nobody traces gives the same. No error hook is set for the traced
// run, so that the script could be entered as a frame.
TEST_F(Both, AScriptRunByIndexIsTracedAsARunOfItsOwn) {
  const char* source = "var s; s = scr_id; print(script_execute(s, 'q'), script_execute(s, 'r'))";
  EXPECT_EQ(RunOn(true, source), "q r\n");
  VMErrorHook hook = VM_SetErrorHook(nullptr);
  EXPECT_EQ(RunBytecode(source), "q r\n");
  std::string traced = CallTraceOf([&] { EXPECT_EQ(RunBytecode(source), "q r\n"); });
  VM_SetErrorHook(hook);
  size_t first = traced.find("func call = script_execute\nscript = ");
  EXPECT_NE(first, std::string::npos) << traced;
  EXPECT_NE(traced.find("func call = script_execute\nscript = ", first + 1), std::string::npos) << traced;
}

BUILTIN(TraceOn) { Runner_Settings().callTrace = 1; }

// The call trace switched on while a loop runs: the script run by index after it is traced as a run of its
// own (the built-in's), the one before it is not traced at all.
TEST_F(Both, AScriptRunByIndexAfterTheTraceIsSwitchedOnIsTraced) {
  // A fresh world with its scripts ready, then the built-in that switches the trace on.
  EXPECT_EQ(RunOn(true, "print(script_execute(scr_id, 'p'))"), "p\n");
  Code_Function_Register("trace_on", TraceOn, 0);
  const char* source = "var s; s = scr_id; print(script_execute(s, 'q')); trace_on(); print(script_execute(s, 'r'))";
  VMErrorHook hook = VM_SetErrorHook(nullptr);
  CaptureConsole console;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &console;
  EXPECT_EQ(RunBytecode(source), "q\nr\n");
  Runner_Settings().callTrace = 0;
  DebugConsole = saved;
  VM_SetErrorHook(hook);
  // The loop began untraced: the second call's run is traced as a run of its own, the first is not.
  size_t first = console.text.find("script = Script.scr_id");
  EXPECT_NE(first, std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("script = Script.scr_id", first + 1), std::string::npos) << console.text;
}

BUILTIN(ProfileOn) {
  CProfiler::Init();
  CProfiler::SetEnabled(true);
  CProfiler::BeginFrame();
}

// The profiler switched on while a loop runs: each script run by index after it is the built-in's run of
// its own, an item of script_execute in the profile; the run before it is not counted.
TEST_F(Both, AScriptRunByIndexAfterTheProfilerIsSwitchedOnIsAnItemOfItsOwn) {
  EXPECT_EQ(RunOn(true, "print(script_execute(scr_id, 'p'))"), "p\n");
  Code_Function_Register("profile_on", ProfileOn, 0);
  int32_t run = -1;
  ASSERT_TRUE(Code_Function_Resolve("script_execute", &run));
  const char* source =
      "var s, i; s = scr_id; for (i = 0; i < 3; i += 1) { if (i == 1) profile_on(); print(script_execute(s, i)); }";
  VMErrorHook hook = VM_SetErrorHook(nullptr);
  EXPECT_EQ(RunBytecode(source), "0\n1\n2\n");
  VM_SetErrorHook(hook);
  CProfiler::RecordFrame();
  DebugWriter out;
  CProfiler::WriteToBuffer(&out);
  CProfiler::Shutdown();
  debuggertest::Reply r(out.bytes);
  EXPECT_EQ(r.S32(), 1);
  r.F32(), r.F32(), r.F32();
  uint32_t counted = 0;
  for (int32_t i = 0, items = r.S32(); i < items; ++i) {
    uint32_t id = r.U32(), calls = r.U32();
    r.U32(), r.S32(), r.S32();
    if (id == static_cast<uint32_t>(run)) counted += calls;
  }
  EXPECT_EQ(counted, 2u);
}

// Programs whose output the two executors give differently by design: {program, tree, bytecode}.
struct Difference {
  const char* source;
  const char* tree;
  const char* bytecode;
};
#define kGrownSource                                                                                     \
  "var a, g, c, i, j, s; for (i = 0; i < 32010; i += 1) a[array_length_1d(a)] = i; for (i = 31995; i < 32020; " \
  "i += 1) b[i] = i * 2; for (i = 32000; i < 32004; i += 1) a[i] = -i; c = a; for (i = 32008; i < 32016; i += 1) " \
  "a[i] = i; s = 0; for (i = 0; i < array_length_1d(a); i += 1) s += a[i]; for (i = 0; i < array_length_1d(b); "  \
  "i += 1) s += b[i]; for (i = 0; i < 3; i += 1) for (j = 0; j < 40; j += 1) g[i, j] = i + j; print(s, "         \
  "array_length_1d(a), array_length_1d(b), array_length_1d(c), c[32009], b[0], b[32019], g[2, 39], g[1, 0]); "  \
  "s = 0; for (i = 32000; i < 32016; i += 1) s += b[i] + a[i] * 3; print(s)"
const Difference kDifferences[] = {
    // `with` over three or more instances: the tree visits them in order, bytecode from the last
    // collected back to the first (one or two in order).
    {"with (1) print(n)", "100002\n100003\n100004\n", "100004\n100003\n100002\n"},
    {"with (all) print(n)", "100001\n100002\n100003\n100004\n", "100004\n100003\n100002\n100001\n"},
    {"with (all) { print(n); break } print('after')", "100001\nafter\n", "100004\nafter\n"},
    // A negative target other than the named ones: the tree visits self, bytecode nothing.
    {"with (-9) print(n)", "100001\n", ""},
    // Conditions and counts: the tree tests reals as floats and rounds counts; bytecode converts to
    // a b (above 0.5) and an i (truncated).
    {"n = 0; while (0.5) { n += 1; if (n >= 3) break }; print(n)", "3\n", "0\n"},
    {"n = 0; repeat (3.6) n += 1; print(n)", "4\n", "3\n"},
    // A script left through "exit": the tree's result is the freed value, bytecode's the real 0.
    {"print(scr_exit(), 'after')", "in\nundefined after\n", "in\n0 after\n"},
    // Errors: the tree reports at the code's position and goes on with the caller; bytecode errors
    // are execution errors that end the program (here caught by the test's hook).
    {"print(1); b = 0; x = 1 / b; print(2)",
     "1\nrun error: Error in code at line 1:\n   print(1); b = 0; x = 1 / b; print(2)\n\nat position 26: Division by 0.",
     "1\nvm error: DoDiv :: Divide by zero"},
    {"a = 1; b = 'x'; c = a + b",
     "run error: Error in code at line 1:\n   a = 1; b = 'x'; c = a + b\n\nat position 25: Wrong type of arguments to +.",
     "vm error: DoAdd :: Execution Error"},
    {"with (global) x = 1",
     "run error: Error in code at line 1:\n   with (global) x = 1\n\nat position 7: Cannot use global in with statement.",
     "vm error: Cannot use global in with statement"},
    {"var t; t = 'a'; t += 1; print(t)",
     "run error: Error in code at line 1:\n   var t; t = 'a'; t += 1; print(t)\n\nat position 17: Wrong type of arguments to +.",
     "vm error: DoAdd :: Execution Error"},
    {"var a; a[0] = 1; print(a[3])",
     "run error: Error in code at line 1:\n   var a; a[0] = 1; print(a[3])\n\nat position 24: Unknown variable a or array index out of bounds",
     "vm error: Push :: Execution Error - Variable Index [0,3] out of range [1,1] - -7.a(100001,3)"},
    {"var a; a[1, 0] = 1; a[0, 2] = 'e'; print(a[1, 1])",
     "run error: Error in code at line 1:\n   var a; a[1, 0] = 1; a[0, 2] = 'e'; print(a[1, 1])\n\nat position 42: Unknown variable a or array index out of bounds",
     "vm error: Push :: Execution Error - Variable Index [1,1] out of range [2,1] - -7.a(100001,32001)"},
    // The same read by local indices, and a write of an instance's 2-D array by local indices past a text.
    {"var a, i, j; a[1, 0] = 1; a[0, 2] = 'e'; i = 1; j = 0; print(a[i, j + 1])",
     "run error: Error in code at line 1:\n   var a, i, j; a[1, 0] = 1; a[0, 2] = 'e'; i = 1; j = 0; print(a[i, j + 1])\n\n"
     "at position 62: Unknown variable a or array index out of bounds",
     "vm error: Push :: Execution Error - Variable Index [1,1] out of range [2,1] - -7.a(100001,32001)"},
    {"var i, j; g[1, 0] = 'x'; i = 1; j = 0; g[i, j] = 2; print(g[i, j] + 1); print(g[i + 1, j])",
     "3\nrun error: Error in code at line 1:\n   var i, j; g[1, 0] = 'x'; i = 1; j = 0; g[i, j] = 2; print(g[i, j] + 1); "
     "print(g[i + 1, j])\n\nat position 79: Unknown variable g or array index out of bounds",
     "3\nvm error: Push :: Execution Error - Variable Index [2,0] out of range [2,-1] - -6.g(100010,64000)"},
    // 1-D arrays in a local and an instance variable grown one element at a time past their first row (the
    // tree stops at index 32000; bytecode reaches the rows the whole index names), a 2-D local grown row by
    // row, and a copy of a grown array that its owner writes after it.
    {kGrownSource, "run error: Error in code at line 1:\n   " kGrownSource "\n\nat position 56: Array index >= 32000",
     "512303970 32000 32000 32000 32009 0 64038 41 1\n1408498\n"},
    // A column outside the stride: the tree stops; bytecode reaches the row the whole index names.
    {"var a, i, j; a[1, 1] = 7; i = 0; j = 32001; print(a[i, j]); i = 2; j = -31999; print(a[i, j] + 1)",
     "run error: Error in code at line 1:\n   var a, i, j; a[1, 1] = 7; i = 0; j = 32001; print(a[i, j]); i = 2; "
     "j = -31999; print(a[i, j] + 1)\n\nat position 56: Array index >= 32000",
     "7\n8\n"},
    // An argument's field past its record's end.
    {"var a; a[0] = 1; print(scr_second(a))",
     "run error: In script scr_second:\nError in code at line 1:\n   return argument0[1]\n\nat position 8: Unknown "
     "variable argument0 or array index out of bounds",
     "vm error: Push :: Execution Error - Variable Index [0,1] out of range [1,1] - -6.argument0(1,1)"},
    // The same at an index a local holds, past the end and before the start.
    {"var a; a[0] = 1; print(scr_at(a, 0)); print(scr_at(a, 1))",
     "1\nrun error: In script scr_at:\nError in code at line 1:\n   var t; t = argument1; return argument0[t]\n\nat "
     "position 30: Unknown variable argument0 or array index out of bounds",
     "1\nvm error: Push :: Execution Error - Variable Index [0,1] out of range [1,1] - -6.argument0(1,1)"},
    // An index with a fraction (the tree rounds it, bytecode truncates it) and a negative one.
    {"var a; a[0] = 1; a[1] = 'x'; a[2] = 3; print(scr_at(a, 1.7)); print(scr_at(a, -1))",
     "3\nrun error: In script scr_at:\nError in code at line 1:\n   var t; t = argument1; return argument0[t]\n\nat "
     "position 40: Negative array index",
     "x\n{ 1,x,3 }\n"},
    {"fps = 3", "run error: Error in code at line 1:\n   fps = 3\n\nat position 1: Cannot assign to the variable",
     "vm error: Pop :: Execution Error - Variable set failed fps - read only variable?"},
    // A store through an id held in a local once the id names nothing (its instance destroyed, or noone): each
    // executor stops with its own error.
    {"var d, i; d = 100004; for (i = 0; i < 3; i += 1) { if (i == 2) destroy(d); d.dv = i; print(d.n + d.dv); }",
     "100004\n100005\nrun error: Error in code at line 1:\n   var d, i; d = 100004; for (i = 0; i < 3; i += 1) { if "
     "(i == 2) destroy(d); d.dv = i; print(d.n + d.dv); }\n\nat position 76: Cannot assign to the variable",
     "100004\n100005\nvm error: Pop :: Execution Error - Variable set failed dv - read only variable?"},
    {"var d, i; d = 100004; for (i = 0; i < 3; i += 1) { if (i == 2) d = noone; d.dv = i; print(d.n + d.dv); }",
     "100004\n100005\nrun error: Error in code at line 1:\n   var d, i; d = 100004; for (i = 0; i < 3; i += 1) { if "
     "(i == 2) d = noone; d.dv = i; print(d.n + d.dv); }\n\nat position 75: Cannot assign to the variable",
     "100004\n100005\nvm error: Pop :: Execution Error - Variable references invalid object (-4).dv"},
    // The same once the local holds an id no instance has had.
    {"var d, i; d = 100004; for (i = 0; i < 3; i += 1) { if (i == 2) d = 100099; d.dv = i; print(d.n + d.dv); }",
     "100004\n100005\nrun error: Error in code at line 1:\n   var d, i; d = 100004; for (i = 0; i < 3; i += 1) { if "
     "(i == 2) d = 100099; d.dv = i; print(d.n + d.dv); }\n\nat position 76: Cannot assign to the variable",
     "100004\n100005\nvm error: Pop :: Execution Error - Variable set failed dv - read only variable?"},
};

TEST_F(Both, DifferentByDesign) {
  for (const Difference& d : kDifferences) {
    EXPECT_EQ(RunOn(false, d.source), d.tree) << d.source;
    EXPECT_EQ(RunOn(true, d.source), d.bytecode) << d.source;
  }
}

// Every compound assignment on a local, an instance variable of self (read and written directly), of
// other, a global and an instance variable reached through an id (the general way) gives one result.
// The bytecode takes a real target of a bit-wise one as a 64-bit integer, the tree as a 32-bit one.
struct Compound {
  const char* op;
  const char* start;
  const char* operand;
  const char* bytecode;  // the result less 4294967296
  const char* tree;
};
const Compound kCompounds[] = {
    {"+=", "4294967296", "1", "1", "1"},
    {"-=", "4294967296", "1", "-1", "-1"},
    {"*=", "4294967296", "2", "4294967296", "4294967296"},
    {"/=", "4294967296", "2", "-2147483648", "-2147483648"},
    {"|=", "4294967296", "1", "1", "-6442450943"},
    {"&=", "4294967297", "4294967296", "0", "-6442450944"},
    {"^=", "4294967297", "1", "0", "-6442450943"},
};

TEST_F(Both, CompoundAssignmentsGiveOneResultOnEveryKindOfVariable) {
  for (const Compound& c : kCompounds) {
    std::string source = "var l, me; me = 100001; ";
    std::string printed;
    for (const char* target : {"l", "s", "other.t", "global.g", "me.u"}) {
      source += std::string(target) + " = " + c.start + "; " + target + " " + c.op + " " + c.operand + "; ";
      printed += std::string(printed.empty() ? "" : ", ") + target + " - 4294967296";
    }
    source += "print(" + printed + ")";
    auto line = [](const char* value) {
      std::string v(value);
      return v + " " + v + " " + v + " " + v + " " + v + "\n";
    };
    EXPECT_EQ(RunOn(true, source.c_str()), line(c.bytecode)) << source;
    EXPECT_EQ(RunOn(false, source.c_str()), line(c.tree)) << source;
  }
}

// Arrays held in arrays, passed to scripts and returned: a write through one holder shows through the others
// exactly as the arrays' sharing gives it, on both executors. {program, output}.
const std::pair<const char*, const char*> kSharedArrays[] = {
    // Through the callee's argument and through a local copy of it, from a local and from an element.
    {"var b, s; b = scr_rec2(1, 2); s = scr_apoke(b); print(s, b[0], b[1]); s = scr_lpoke(b); print(s, b[0], b[1])",
     "10 1 2\n9 1 2\n"},
    {"var a, s, r; a[0] = scr_rec2(1, 2); s = scr_apoke(a[0]) + scr_lpoke(a[0]); r = a[0]; print(s, r[0], r[1])",
     "19 1 2\n"},
    // Through a copy taken from an element, then the element read again; the element overwritten after.
    {"var a, c, d; a[0] = scr_rec2(1, 2); c = a[0]; c[0] = 5; d = a[0]; print(c[0], d[0]); "
     "a[0] = 3; print(c[0], c[1], d[0], a[0])", "5 1\n5 2 1 3\n"},
    {"var a, b, c, d; b = scr_rec2(1, 2); a[0] = b; a[1] = b; c = a[0]; c[1] = 5; d = a[1]; print(b[1], c[1], d[1]); "
     "b[0] = 8; c = a[0]; d = a[1]; print(b[0], c[0], d[0])", "2 5 2\n8 8 8\n"},
    // An element array read into a local, then the element written through another copy and replaced.
    {"var a, r, d, s; a[0] = scr_rec2(1, 2); r = a[0]; d = a[0]; d[1] = 8; print(r[1], d[1]); "
     "s = scr_apoke(a[0]); a[0] = d; d[0] = 6; r = a[0]; print(s, r[0], r[1], d[0])", "2 8\n10 6 8 6\n"},
    // An argument read whole before the callee writes through it, from a local and from an element; a record
    // replaced in its element while two locals still hold it, then written through one of them.
    {"var a, b, r, s; b = scr_rec2(1, 2); s = scr_tpoke(b); a[0] = scr_rec2(1, 2); r = scr_tpoke(a[0]); "
     "print(s, b[1], r); r = a[0]; print(r[1])", "2 2 9\n9\n"},
    {"var a, r, d, s; a[0] = scr_rec2(1, 2); r = a[0]; d = a[0]; a[0] = scr_rec2(3, 4); s = r[0]; r[1] = 5; "
     "print(s, r[1], d[1])", "1 5 5\n"},
    {"var a, r, d, s; a[0] = scr_rec2(1, 2); r = a[0]; d = a[0]; a[0] = scr_rec2(3, 4); s = r[0] < d[1]; r[1] = 5; "
     "print(s, r[1], d[1])", "1 5 5\n"},
    // Records of texts and reals compared field by field as a sort compares them.
    {"var b, c, d; b = scr_rec2('a', 2); c = scr_rec2('b', 1); d = scr_rec2(1, 'x'); print(scr_before(b, c), "
     "scr_before(c, b), scr_before(d, d), scr_before(scr_rec2(1, 2), scr_rec2(1, 2.5)), scr_before(d, scr_rec2(1, 'y')))",
     "1 0 0 1 1\n"},
    // Records passed on from a callee's arguments, two in a row and one before a local.
    {"var b, c, r, s, t; b = scr_rec2(1, 2); c = scr_rec2(1, 3); s = string(scr_pass(b, c)) + string(scr_pass(c, b)); "
     "r = scr_wrap(b); t = r[0]; print(s, t[1], r[1]); t[1] = 5; print(b[1], t[1])", "10 2 1\n2 5\n"},
    // A record stored into an element through a holder that shares the array with its owner, and through the owner.
    {"var a, c, r; a[0] = scr_rec2(1, 2); a[1] = 0; c = a; c[0] = scr_rec2(3, 4); r = a[0]; print(r[0]); r = c[0]; "
     "print(r[0]); a[1] = scr_rec2(5, 6); r = c[1]; print(r)", "1\n3\n0\n"},
    // Records appended past the row's end (within its room) by a holder that shares the array with its owner,
    // then by the owner, as an array of records is made.
    {"var a, c, r; a[0] = scr_rec2(1, 2); c = a; c[1] = scr_rec2(3, 4); r = c[1]; print(array_length_1d(a), r[0]); "
     "a[1] = scr_rec2(5, 6); a[2] = scr_rec2(7, 8); r = c[1]; print(array_length_1d(a), array_length_1d(c), r[0])",
     "1 3\n3 2 3\n"},
    // Two arrays swapped through a third local, with and without the third let go, then each written.
    {"var a, b, c, t; a[0] = 1; c = a; b[0] = 2; t = a; a = b; b = t; b[0] = 9; a[1] = 4; "
     "print(a[0], a[1], b[0], c[0], t[0])",
     "2 4 9 1 1\n"},
    {"var a, b, t; a[0] = 1; b[0] = 2; t = a; a = b; b = t; t = 0; b[0] = 9; a[0] = 4; print(a[0], b[0])", "4 9\n"},
    // Elements holding records moved between two arrays that swap, as a merge pass does, then the records written.
    {"var a, b, t, k, s, r; for (k = 0; k < 4; k += 1) a[k] = scr_rec2(4 - k, k); b[3] = 0; "
     "for (k = 0; k < 4; k += 1) { if (scr_before(a[3 - k], a[k])) b[k] = a[3 - k]; else b[k] = a[k]; } "
     "t = a; a = b; b = t; t = 0; r = a[0]; r[1] = 7; s = ''; for (k = 0; k < 4; k += 1) { r = a[k]; t = b[k]; "
     "s += string(r[0]) + string(r[1]) + string(t[0]) + ' '; } print(s)", "134 223 222 131 \n"},
    // A record returned by a script, shared and written by each holder.
    {"var a, b, c; a = scr_rec2(3, 4); b = a; a[0] = 5; print(b[0], a[0]); c[0] = scr_rec2(1, 1); c[1] = c[0]; "
     "b = c[1]; b[0] = 6; a = c[0]; print(a[0], b[0])", "5 5\n1 6\n"},
    // One record read by a local index and by a constant one, each copy written, then the element read again;
    // a text and a real beside it read by both kinds of index.
    {"var a, k, r, t; a[0] = scr_rec2(1, 2); a[1] = 'x'; a[2] = 3; k = 0; r = a[k]; t = a[0]; r[0] = 5; t[1] = 6; "
     "print(r[0], r[1], t[0], t[1], a[1], a[2]); r = a[0]; k = 1; print(r[0], r[1], a[k], a[k + 1])", "5 2 1 6 x 3\n1 2 x 3\n"},
    // Arguments stored whole into the callee's locals (records, a text, one record twice), the second local then
    // written and stored over the first.
    {"var a, b, s; a = scr_rec2(1, 2); b = scr_rec2(3, 4); s = scr_keep(a, b); print(s, a[0], b[0]); "
     "s = scr_keep('x', b); print(s, b[0]); a[0] = scr_rec2(5, 6); s = scr_keep(a[0], a[0]); b = a[0]; print(s, b[0])",
     "11 1 3\n11 3\n13 5\n"},
    // Records moved between elements by local indices: over a real and over a record of no other holder, by the
    // owner of an array it shares and by the holder that shares it, onto itself and past the row's end; then
    // written through copies.
    {"var a, b, c, k, q, r, t; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(3, 4); b[0] = scr_rec2(7, 8); b[1] = 0; "
     "c = b; k = 1; q = 0; b[k] = a[q]; r = b[1]; t = c[1]; print(r[0], t[0]); k = 0; b[k] = a[q]; r = b[0]; "
     "r[1] = 5; t = a[0]; print(r[1], t[1]); q = 1; c[k] = a[q]; r = c[0]; t = b[0]; print(r[0], t[0]); k = 2; "
     "b[k] = a[q]; a[q] = a[q]; r = b[2]; r[0] = 6; t = a[1]; print(r[0], t[0]); k = 5; b[k] = a[q]; "
     "t = b[k]; print(t[1], b[4], array_length_1d(b))",
     "1 1\n5 2\n3 1\n6 3\n4 0 6\n"},
    // A record returned from a callee's second local, then written through the second local of the next call at
    // that depth, which a stale owner would write in place; a record passed on twice and kept by the caller.
    {"var b, c, s; b = scr_rec2n(1, 2); s = scr_lpoke2(b); print(s, b[0], b[1]); b = scr_rec2n('t', 3); c = b; "
     "s = scr_lpoke2(b) + scr_lpoke2(c); print(s, b[0], c[1])",
     "9 1 2\n20 t 3\n"},
    // Records of a caller's array let go at the returns from callees' locals that held them, beside a record of
    // the callee's own held twice; then written through the caller's copy as its sharing gives it, and the calls
    // made again.
    {"var a, b, r, s; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(3, 4); r = a[0]; s = scr_keep(a[0], a[1]) + "
     "scr_before(a[1], r); r[0] = 5; b = a[0]; print(s, r[0], b[0]); b[1] = 6; r = a[1]; "
     "s = scr_keep(r, b) + scr_before(b, a[0]); print(s, r[0], b[1], b[0])",
     "11 5 5\n13 3 6 5\n"},
    // Records a callee's local takes from its argument: returned whole and written by the caller, stored twice,
    // kept while the argument is overwritten (a record of no other holder, and the caller's), read before an
    // exit and without one, compared; then the caller's record written through a copy and the calls made again.
    {"var b, c, r, s; b = scr_rec2(1, 2); r = scr_bret(b); r[0] = 9; "
     "s = scr_bloop(b) + scr_bwrite(scr_rec2(4, 5)) + scr_bwrite(b); c = b; c[1] = 3; "
     "scr_bexit(scr_rec2(3, 4)); print(b[0], b[1], r[0], s, scr_bexit(b), scr_before(b, b), scr_before(scr_rec2(0, 1), c)); "
     "r = scr_bret(c); r[1] = 8; print(c[1], r[1], scr_bloop(c), scr_bwrite(c), scr_bexit(c), scr_before(c, b))",
     "1 2 9 9 2 0 1\n3 8 2 3 3 0\n"},
};

TEST_F(Both, ArraysHeldInArraysShareAsTheirCopiesSay) {
  for (const auto& [source, output] : kSharedArrays) {
    EXPECT_EQ(RunOn(true, source), output) << source;
    EXPECT_EQ(RunOn(false, source), output) << source;
  }
}

// Three comparisons of elements read at constant indices combined by two logic ops, as a sort orders records:
// by two locals (each field pair), by three locals and with each logic op, and where an element is a text,
// missing or out of the first row, which the comparisons take one by one.
const char* const kElementLogic[] = {
    "var p, q, r; p[0] = 1; p[1] = 2; q[0] = 1; q[1] = 3; r[0] = 0.5; r[1] = 2; "
    "print(p[0] < q[0] || (p[0] == q[0] && p[1] < q[1]), q[0] < p[0] || (q[0] == p[0] && q[1] < p[1]), "
    "r[0] < p[0] || (r[0] == p[0] && r[1] < p[1]), p[0] < r[0] || (p[0] == r[0] && p[1] < r[1]), "
    "p[0] < p[0] || (p[0] == p[0] && p[1] < p[1]))",
    "var p, q, r; p[0] = 1; p[1] = 2; q[0] = 1.0000001; q[1] = 3; r[0] = 2; r[1] = 1; "
    "print(p[0] >= q[0] && (p[1] != r[1] || q[0] <= r[0]), p[0] > q[0] && (r[1] == p[1] || q[1] > r[1]), "
    "p[0] == q[0] ^^ (p[1] < q[1] ^^ r[0] < q[0]), r[0] > q[0] || (p[1] >= r[1] ^^ q[1] != p[0]))",
    "var p, q; p[0] = 'ab'; p[1] = 2; q[0] = 'ab'; q[1] = 3; "
    "print(p[0] < q[0] || (p[0] == q[0] && p[1] < q[1])); p[0] = 1; q[0] = 1; q[1] = 'b'; p[1] = 'a'; "
    "print(p[0] < q[0] || (p[0] == q[0] && p[1] < q[1]), q[0] < p[0] || (q[0] == p[0] && q[1] < p[1]))",
    "var p, q; p[0] = 1; p[2] = 2; q[0] = 1; q[1] = 3; print(p[0] < q[0] || (p[0] == q[0] && p[1] < q[1]))",
    // Equal first elements, the second ones of other columns, other comparisons or columns in the same places,
    // and the ordering taken by a branch rather than as a value.
    "var p, q; p[0] = 1; p[1] = 5; p[2] = 7; q[0] = 1; q[1] = 6; q[2] = 4; "
    "print(p[0] < q[0] || (p[0] == q[0] && p[1] < q[1]), q[0] < p[0] || (q[0] == p[0] && q[1] < p[1]), "
    "p[0] < q[0] || (p[0] == q[0] && p[2] < q[1]), p[0] < q[0] || (p[0] == q[0] && p[1] < q[2]), "
    "q[1] < p[0] || (q[1] == p[0] && q[0] < p[2])); "
    "print(p[0] < q[0] || (p[0] == q[0] && p[1] > q[1]), p[0] <= q[0] || (p[0] == q[0] && p[2] < q[2]), "
    "p[0] < q[0] || (p[0] != q[0] && p[1] < q[1]), p[0] < q[0] || (p[0] == q[1] && p[1] < q[1])); "
    "if (q[0] < p[0] || (q[0] == p[0] && q[2] < p[2])) print('q'); else print('p'); "
    "if (p[2] < q[1] || (p[2] == q[1] && p[0] < q[0])) print('p'); else print('q')",
};

// Two elements of one array read by local indices as a script's arguments: records (in both orders, one twice,
// written by the callee through its copy), and a record beside a real, two reals and a text, which the reads
// take one by one.
const char* const kElementArguments[] = {
    // Fields read through the arguments (reals, texts), and cells of a 2-D argument.
    "var a, s, p, q, g; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(1, 3); a[2] = scr_rec2(0, 'b'); "
    "a[3] = scr_rec2(0, 'a'); s = ''; for (p = 0; p < 4; p += 1) for (q = 0; q < 4; q += 1) "
    "if ((p < 2) == (q < 2)) s += string(scr_fields(a[p], a[q])); g[1, 2] = 5; g[0] = 7; print(s, scr_cell(g, g), scr_cell(g, a[2]))",
    // A field of a record a local holds and of one no local holds, of each kind, read before the callee writes
    // its copy.
    "var a, s, r; a[0] = 1; a[1] = 'x'; a[2] = scr_rec2(1, 2); s = scr_second(a) + scr_second(scr_rec2(2, 'y')); "
    "r = scr_rpoke(a); print(s, r, a[1], scr_rpoke(scr_rec2(3, 4)), scr_second(scr_rec2(1, 5)), "
    "scr_fields(scr_rec2(1, 2), scr_rec2(1, 3)), scr_fields(a[2], scr_rec2(1, 2)))",
    // Elements at a local index: reals summed, a text, a real and a record's field read one by one, an index
    // between -1 and 0, and records written by the callee after its read.
    "var a, r; a[0] = 1; a[1] = 'x'; a[2] = scr_rec2(3, 4); a[3] = 2.5; r = scr_rec2(5, 6); "
    "print(scr_total(r, 2), scr_total(a, 1), scr_at(a, 1), scr_at(a, 3), scr_at(scr_at(a, 2), 1), "
    "scr_at(a, -0.5), scr_ipoke(r), r[1], scr_ipoke(scr_rec2(1, 2)))",
    // Sums of an argument's elements: long enough for the messages to be due within the loop, up to a count with
    // a fraction, at a fixed index, of texts, of none; the largest element of arrays and of a real and a text,
    // which measure 0.
    "var a, b, w, i; a[0] = 2; a[1] = 7.5; a[2] = 3; b[0] = 'p'; b[1] = 'q'; for (i = 0; i < 3000; i += 1) w[i] = i mod 7; "
    "print(scr_total(w, 3000), scr_total(a, 2.5), scr_total_at(a, 4, 1), scr_join(b, 2), scr_total(a, 0), "
    "scr_longest(a), scr_longest(w), scr_longest(5), scr_longest('abc'), a[1], b[0])",
    // Fields of records of reals ordered, and compared other than in an order, within the tolerance too; records
    // of texts compared.
    "var a, s, p, q; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(2, 1); a[2] = scr_rec2(2, 2.00000000000001); "
    "a[3] = scr_rec2(0.5, 9); a[4] = scr_rec2('x', 'y'); s = ''; for (p = 0; p < 4; p += 1) for (q = 0; q < 4; q += 1) "
    "s += string(scr_mixed(a[p], a[q])) + string(scr_fields(a[p], a[q])); print(s, scr_mixed(a[4], a[4]))",
    "var a, p, q, r, t, s; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(1, 3); a[2] = 'x'; a[3] = 4.5; p = 0; q = 1; "
    "s = string(scr_before(a[p], a[q])) + string(scr_before(a[q], a[p])) + string(scr_before(a[p], a[p])) + "
    "string(scr_keep(a[q], a[p])); r = a[p]; t = a[q]; print(s, r[0], r[1], t[0], t[1]); q = 3; r = scr_rec2(a[p], a[q]); "
    "t = r[0]; print(t[1], r[1]); p = 2; r = scr_rec2(a[q], a[p]); print(r[0], r[1], scr_pair(a[q], a[q]))",
    // Passed again and again to scripts that only order them (each call from the one that found its script on):
    // by a branch and as a value, through locals that take the arguments in either order; records equal, within
    // the tolerance, of texts first or second, and one made apart from the script; then the records written
    // through copies.
    "var a, p, q, r, t, s; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(1, 3); a[2] = scr_rec2(0.5, 9); a[3] = scr_rec2(1, 2); "
    "a[4] = scr_rec2(1.0000000000001, 1); r = 0; r[1] = 4; r[0] = -1; a[5] = r; s = ''; for (p = 0; p < 6; p += 1) "
    "for (q = 0; q < 5; q += 1) { if (scr_before(a[q], a[p])) s += '<'; else s += '.'; "
    "s += string(scr_after(a[p], a[q]) + scr_before(a[p], a[q]) * 2); } print(s); r = a[1]; r[1] = 0; t = a[1]; "
    "a[0] = scr_rec2('b', 1); a[1] = scr_rec2('a', 2); s = ''; for (p = 0; p < 2; p += 1) for (q = 0; q < 2; q += 1) "
    "s += string(scr_before(a[q], a[p])); a[0] = scr_rec2(1, 'b'); a[1] = scr_rec2(1, 'a'); for (p = 0; p < 2; p += 1) "
    "for (q = 0; q < 2; q += 1) s += string(scr_after(a[q], a[p])); p = 0; q = 1; "
    "print(s, r[1], t[1], scr_before(a[q], a[p]), scr_after(a[q], a[p]))",
    // Passed to scripts that order them by their fields read through the arguments, with more arguments beside
    // them: reals (by a branch and as a value, in either order, through other), a text and an array, which the
    // call takes as it takes them; records within the tolerance and of texts.
    "var a, s, p, q, r; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(1, 3); a[2] = scr_rec2(0.5, 9); "
    "a[3] = scr_rec2(1.0000000000001, 1); a[4] = scr_rec2(1, 'x'); a[5] = scr_rec2(1, 'y'); s = ''; r = 'x' + ''; "
    "for (p = 0; p < 4; p += 1) for (q = 0; q < 4; q += 1) { if (scr_fields(a[q], a[p], 0)) s += '<'; else s += '.'; "
    "s += string(scr_fields(a[p], a[q], 1, 2) + scr_ofields(a[q], a[p], 7) * 2 + scr_fields(a[q], a[p], r) * 4 + "
    "scr_fields(a[p], a[q], a) * 8); } p = 4; q = 5; "
    "print(s, r, scr_fields(a[p], a[q], 0), scr_ofields(a[p], a[q], 0), scr_fields(a[q], a[p], 0, r))",
    // A merge pass whose branches on the order copy one of the two records into another array (through locals
    // and through the arguments), branches landing on a copy of the other array's or of another index's element,
    // and the records written through the copies afterwards.
    "var a, b, c, p, q, k, r, s, t; for (k = 0; k < 6; k += 1) a[k] = scr_rec2((k * 5) mod 3, k); b[5] = 0; c[5] = 0; "
    "p = 0; q = 3; for (k = 0; k < 6; k += 1) { if (p >= 3) { b[k] = a[q]; q += 1; } else if (q >= 6) { b[k] = a[p]; "
    "p += 1; } else if (scr_before(a[q], a[p])) { b[k] = a[q]; q += 1; } else { b[k] = a[p]; p += 1; } } "
    "for (k = 0; k < 6; k += 1) { r = 5 - k; if (scr_fields(a[r], a[k], 0)) c[k] = a[r]; else c[k] = a[k]; } s = ''; "
    "for (k = 0; k < 6; k += 1) { t = b[k]; s += string(t[1]); t = c[k]; s += string(t[1]); } "
    "for (k = 0; k < 6; k += 1) { r = 5 - k; if (scr_before(a[r], a[k])) c[k] = b[k]; else c[k] = b[r]; } "
    "for (k = 0; k < 6; k += 1) { t = c[k]; s += string(t[1]); } t = b[0]; t[1] = 9; r = c[0]; t = a[0]; "
    "print(s, r[1], t[1]); s = ''; for (k = 0; k < 6; k += 1) { r = 5 - k; if (scr_before(a[r], a[k])) t = a[r]; "
    "else { c[k] = a[k]; t = c[k]; } s += string(t[1]); if (scr_before(a[k], a[r])) { t = a[k]; s += string(t[0]); } "
    "if (scr_fields(a[k], a[r], 1)) s += 'y'; else t = a[k]; } print(s, t[1])",
};

// Elements read by local indices, compared for a branch and copied into elements as a merge pass does: reals
// and texts in every comparison (equal, within the tolerance, one a prefix of the other), copies over reals, texts
// and records, past the row's end, onto themselves, within one array and into an array another local shares;
// texts made by a call stored over each of those. (A string without text goes the single reads' way: the
// in-place arguments' tests, whose world makes one.)
const char* const kElementMerges[] = {
    "var a, i, j, r; a[0] = 1; a[1] = 2; a[2] = 1.00000000000000001; a[3] = 'ab' + ''; a[4] = 'abc' + ''; "
    "a[5] = 'b' + ''; r = ''; for (i = 0; i < 6; i += 1) for (j = 0; j < 6; j += 1) { if ((i < 3) == (j < 3)) { "
    "if (a[i] < a[j]) r += 'l'; if (a[i] <= a[j]) r += 'e'; if (a[i] == a[j]) r += 'q'; if (a[i] != a[j]) r += 'n'; "
    "if (a[i] >= a[j]) r += 'g'; if (a[i] > a[j]) r += 'h'; else r += '.'; } } print(r)",
    "var a, b, c, i, j; a[0] = 2.5; a[1] = 'xyz' + ''; a[2] = 'q' + ''; a[3] = scr_rec2(1, 2); b[0] = 'long text' + ''; "
    "b[1] = 7; b[2] = 'r' + ''; b[3] = 0; i = 0; j = 1; b[j] = a[i]; b[i] = a[i]; j = 0; b[2] = 0; i = 2; b[i] = a[j]; "
    "c = b; j = 1; b[j] = a[j]; j = 2; b[i] = a[j]; i = 3; b[i] = a[i]; i = 6; j = 1; b[i] = a[j]; i = 7; b[i] = a[i - 7]; "
    "i = 0; j = 1; a[i] = a[j]; a[j] = a[j]; print(b[0], b[1], b[2], b[4], b[5], b[6], b[7], c[1], c[2], c[3], a[0], a[1], "
    "array_length_1d(b), array_length_1d(c))",
    "var a, b, k, n; n = 0; for (k = 0; k < 5; k += 1) a[k] = scr_id('ab' + string(k)); a[1] = 3; a[2] = scr_rec2(1, 2); "
    "b = a; for (k = 0; k < 7; k += 1) a[k] = string(k * 11); print(a[0], a[1], a[2], a[3], a[6], b[0], b[1], b[3], "
    "array_length_1d(a), array_length_1d(b)); b[3] = 'x'; a = 0; b[9] = string(4); print(b[3], b[9], b[7])",
    // Texts of 1 to 20 characters copied over texts of other lengths, longer and shorter, and back.
    "var a, b, i, j, k, r, t, u; t = ''; for (i = 0; i < 20; i += 1) { a[i] = t + string(i mod 10); t += 'x'; "
    "u = ''; for (k = 0; k < (i * 7) mod 20; k += 1) u += 'y'; b[i] = u; } "
    "for (i = 0; i < 20; i += 1) { j = 19 - i; b[i] = a[j]; } r = ''; for (i = 0; i < 20; i += 1) r += b[i] + ','; "
    "for (i = 0; i < 20; i += 1) { j = (i * 3) mod 20; a[i] = b[j]; } for (i = 0; i < 20; i += 1) r += a[i] + ';'; "
    "print(r)",
    // Texts of shared beginnings, some of two-byte characters, copied back and forth three times (each copy
    // measuring what the one before wrote), ordered pair by pair, then appended to where they lie.
    "var a, b, i, j, k, r, t; t = ''; for (i = 0; i < 12; i += 1) { a[i] = 'ka\u00e9' + string((i * 7) mod 12) + t; "
    "t += 'ro'; b[i] = ''; } for (k = 0; k < 3; k += 1) { for (i = 0; i < 12; i += 1) { j = (i * 5) mod 12; "
    "b[i] = a[j]; } for (i = 0; i < 12; i += 1) { j = (i * 7) mod 12; a[i] = b[j]; } } r = ''; "
    "for (i = 0; i < 12; i += 1) for (j = 0; j < 12; j += 1) { if (a[i] < a[j]) r += 'l'; else r += '.'; } "
    "for (i = 0; i < 12; i += 1) { a[i] += 'z\u00e9'; r += a[i] + ','; } print(r)",
    // Texts of 1 to 16 characters copied over texts and reals, back and forth four times along two
    // permutations, so that each block takes longer and shorter texts in turn once it has been sized or
    // made; then appended to where they lie.
    "var a, b, i, j, k, r, t; t = ''; for (i = 0; i < 16; i += 1) { a[i] = t + string(i mod 10); t += 'q'; "
    "if (i mod 2) b[i] = i; else b[i] = 'x' + ''; } for (k = 0; k < 4; k += 1) { for (i = 0; i < 16; i += 1) { j = (i * 5 + k) mod 16; "
    "b[i] = a[j]; } for (i = 0; i < 16; i += 1) { j = (i * 7 + k) mod 16; a[i] = b[j]; } } r = ''; "
    "for (i = 0; i < 16; i += 1) { a[i] += 'z\u00e9'; b[i] += 'w'; r += a[i] + b[i] + ';'; } print(r)",
    // Texts that differ at their last byte of a block's 16 or one byte before, one of 15 characters, of 16,
    // a prefix of another, equal ones, and a two-byte character against a letter, ordered by each comparison
    // once copying them back and forth left each in a block of its own; then each written over by a text
    // that leaves old bytes behind its end and compared again.
    "var a, b, i, j, k, r; a[0] = 'abcdefghijklmno' + ''; a[1] = 'abcdefghijklmnp' + ''; a[2] = 'abcdefghijklmn' + ''; "
    "a[3] = 'abcdefghijklmnop' + ''; a[4] = 'abcdefghijklmo' + ''; a[5] = '\u00e9t\u00e9' + ''; a[6] = 'zeta' + ''; "
    "a[7] = 'abcdefghijklmno' + ''; a[8] = 'a' + ''; for (i = 0; i < 9; i += 1) b[i] = 0; for (k = 0; k < 3; k += 1) { "
    "for (i = 0; i < 9; i += 1) { j = (i * 4 + k) mod 9; b[i] = a[j]; } for (i = 0; i < 9; i += 1) { j = (i * 7) mod 9; "
    "a[i] = b[j]; } } r = ''; for (k = 0; k < 2; k += 1) { for (i = 0; i < 9; i += 1) for (j = 0; j < 9; j += 1) { "
    "if (a[i] < a[j]) r += 'l'; if (a[i] <= a[j]) r += 'e'; if (a[i] == a[j]) r += 'q'; if (a[i] != a[j]) r += 'n'; "
    "if (a[i] >= a[j]) r += 'g'; if (a[i] > a[j]) r += 'h'; else r += '.'; } r += '|'; for (i = 0; i < 9; i += 1) { "
    "b[i] = 'abcdefghijklmn' + string(i mod 3); if (i mod 3 == 0) b[i] = 'abc' + string(i mod 2); } "
    "for (i = 0; i < 9; i += 1) a[i] = b[i]; } print(r)",
    // Elements of two arrays compared, beside two of one array, texts and reals.
    "var a, b, c, d, i, j, r; for (i = 0; i < 5; i += 1) { a[i] = 'm' + string(i); b[i] = 'm' + string(4 - i); "
    "c[i] = i mod 3; d[i] = 2 - i mod 2; } r = ''; for (i = 0; i < 5; i += 1) for (j = 0; j < 5; j += 1) { "
    "if (a[i] < b[j]) r += 'l'; else r += '.'; if (a[j] < a[i]) r += 's'; if (c[i] < d[j]) r += 'c'; "
    "if (d[j] < d[i]) r += 'd'; } print(r)",
};

// The same where the last comparison's left element is out of its array: bytecode's error of that read.
const std::pair<const char*, const char*> kElementLogicErrors[] = {
    {"var p, q; p[0] = 1; q[0] = 1; q[1] = 3; print(p[0] < q[0] || (p[0] == q[0] && p[1] < q[1]))",
     "vm error: Push :: Execution Error - Variable Index [0,1] out of range [1,1] - -7.p(100009,1)"},
};

TEST_F(Both, ElementComparisonsCombinedByLogicOpsAgree) {
  for (const char* source : kElementLogic) {
    std::string tree = RunOn(false, source);
    EXPECT_EQ(RunOn(true, source), tree) << source;
  }
  for (const auto& [source, output] : kElementLogicErrors) EXPECT_EQ(RunOn(true, source), output) << source;
}

TEST_F(Both, ElementsComparedAndCopiedByLocalIndicesAgree) {
  for (const char* source : kElementMerges) {
    std::string tree = RunOn(false, source);
    EXPECT_EQ(tree.rfind("compile error", 0), std::string::npos) << tree << "\n" << source;
    EXPECT_EQ(RunOn(true, source), tree) << source;
  }
  // A text compared with a real for a branch, and an element past the end: the errors of the single reads.
  EXPECT_EQ(RunOn(true, "var a, i, j; a[0] = 'ab' + ''; a[1] = 3; i = 0; j = 1; if (a[i] < a[j]) print(1)"),
            "vm error: DoSet :: Invalid comparison type");
  EXPECT_EQ(RunOn(true, "var a, b, i, j; a[0] = 1; i = 0; j = 1; b[0] = 0; b[i] = a[j]"),
            "vm error: Push :: Execution Error - Variable Index [0,1] out of range [1,1] - -7.a(100001,1)");
}

TEST_F(Both, ElementsOfOneArrayPassedToAScriptAgree) {
  for (const char* source : kElementArguments) {
    std::string tree = RunOn(false, source);
    EXPECT_EQ(RunOn(true, source), tree) << source;
  }
  // A record shorter than the fields its ordering script reads, on either side, after calls that found the
  // script: the error of the read, through a local and through the argument.
  const std::string shortRecord = "var a, p, q, r; r[0] = 1; a[0] = scr_rec2(1, 2); a[1] = scr_rec2(1, 3); a[2] = r; "
                                  "q = 1; for (p = 0; p < 3; p += 1) print(";
  const std::string error = "vm error: Push :: Execution Error - Variable Index [0,1] out of range [1,1] - ";
  const std::pair<const char*, std::string> shortCalls[] = {
      {"scr_before(a[q], a[p])", "0\n0\n" + error + "-7.t(100003,1)"},
      {"scr_fields(a[q], a[p], 0)", "0\n0\n" + error + "-6.argument1(2,1)"},
      {"scr_before(a[p], a[q])", "1\n0\n" + error + "-7.a(100001,1)"},
      {"scr_fields(a[p], a[q], 0)", "1\n0\n" + error + "-6.argument0(1,1)"},
  };
  for (const auto& [call, printed] : shortCalls)
    EXPECT_EQ(RunOn(true, (shortRecord + call + ")").c_str()), printed) << call;
}

}  // namespace

namespace {

using namespace bytecodetest;
using bothtest::Both;

// A built-in's value for reals taken at once by what follows its call: a loop's test against a local, a dropped
// result, and an add into a local; each beside the cases that leave it to the single instructions (the form
// declining a fraction, a text or an array on the other side, a form that reads a text).
const char* const kFormResultsTaken[] = {
    "var i, s; s = 0; for (i = 0; i < duo(1, 2); i += 1) s += i; print(s, i); for (i = 5; i >= duo(0, 3); i -= 1) "
    "s -= 1; print(s, i); i = 0.5; while (i != duo(0, 4.5)) i += 1; print(i); if (i > duo(0.5, 1)) print('frac')",
    "var i, t; t = 'ab'; i = 0; if (tally(t) > i) print('lent'); if (i < tally2(t, 1)) print('two', tally2(t, 1))",
    "var i, s; s = 0; for (i = 0; i < 4; i += 1) { duo(i, 1); tally(i); s += 1; } duo(0.5, 1); tally('x'); "
    "print(s, i); repeat (3) { duo(s, 1); s += 1; } with (self) duo(s, 2); print(s)",
    "var i, s; s = 1; for (i = 0; i < 3; i += 1) s += duo(i, 2); print(s); s += duo(0.5, 1); s += tally('abc'); "
    "print(s); s = 'x'; s += string(duo(1, 1)); print(s)",
    // A loop of two: tested by one form, summing the other, past the messages' turn; its read declining every
    // other turn, its test declining, and its test given a text.
    "var i, n, a, s; n = 1500; a = 2; s = 0; for (i = 0; i < twice(n); i += 1) s += duo(a, i); print(s, i); s = 0; "
    "for (i = 0; i < twice(n / 500); i += 0.5) s += duo(i, a); print(s, i); n = 2.5; "
    "for (i = 0; i < twice(n); i += 1) s += duo(a, i); print(s, i); n = 'abc'; "
    "for (i = -3; i < twice(n); i += 1) s += duo(a, i); print(s, i)",
};

TEST_F(Both, ABuiltInsRealTakenByTheNextInstructionsAgrees) {
  for (const char* source : kFormResultsTaken) {
    std::string tree = RunOn(false, source);
    EXPECT_EQ(tree.find("error"), std::string::npos) << tree << "\n" << source;
    EXPECT_EQ(RunOn(true, source), tree) << source;
  }
  // A text compared with the value, and a text or an array added to: the single instructions' errors.
  EXPECT_EQ(RunOn(true, "var t; t = 'a'; if (t < duo(1, 2)) print(1)"), "vm error: DoSet :: Invalid comparison type");
  EXPECT_EQ(RunOn(true, "var t; t = 'a'; t += duo(1, 2); print(t)"), "vm error: DoAdd :: Execution Error");
  EXPECT_EQ(RunOn(true, "var t; t[0] = 1; t += duo(1, 2); print(t)"), "vm error: illegal array use");
}

}  // namespace
