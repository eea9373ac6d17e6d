// Loop programs made from a fixed seed run on both executors, which must print the same.
#include "debug/bytecode/BothExecutors.h"

#include <random>
#include <string>

namespace {

using bothtest::Both;
using bothtest::BothCounted;

// Loop programs made from a fixed seed: a loop form (for up or down, while against a local limit, repeat,
// do-until) around one to three statements on locals, instance variables of self and other, globals,
// arrays held by instances and the globals (1-D and 2-D, in locals too, by expressions and by locals), script calls of
// 0 to 8 arguments (calls as arguments, a `with` and arrays of self inside a call), constant indices, sums
// stored straight into variables of self, other and the globals (and over ones holding an array or a text),
// one-statement loops along a local 2-D array's rows and columns and along arrays of self, other and the
// globals, switches (of int, real and text cases), texts built from numbers and compared, a variable of every instance (one access meeting instance after
// instance), reads and stores through ids held in a local, and built-in float and position variables of self and other (read, stored and compared with constants), then every variable printed. Indices stay whole and in range, so neither executor stops with an error.
// With onlyBody, the loop's one statement is that body of the list.
std::string GeneratedLoop(std::mt19937& random, const char* onlyBody = nullptr) {
  static const char* const kHeads[] = {
      "for (i = 0; i < %d; i += 1)",  "for (i = 1; i <= %d; i += 2)", "for (i = %d; i > 0; i -= 1)",
      "i = 0; n = %d; while (i < n)", "i = 0; repeat (%d)",            "i = 0; do",
  };
  static const char* const kBodies[] = {
      "s += i;",
      "iv += i;",
      "iv2 = iv2 * 0.5 + i;",
      "other.ov += 1;",
      "with (other) ov += i;",
      "global.gg += i mod 3;",
      "arr[i mod 5] = i;",
      "s += arr[i mod 5];",
      "other.oarr[i mod 4] = iv;",
      "grid[i mod 3, i mod 2] += i;",
      "t += string(i mod 10);",
      "t = string(i) + '-' + string(i mod 7);",
      "s += scr_add(i, 2);",
      "iv = scr_add(iv, scr_id(i)) mod 1000;",
      "if (i mod 2 == 0) iv -= 1 else iv2 += 2;",
      "switch (i mod 3) { case 0: s += 1; break; case 1: iv += 1; break; default: t += 'x'; }",
      "k = i mod 5; arr[k] = s; s += arr[k];",
      "k = i mod 4; other.oarr[k] = i; iv += other.oarr[k];",
      "k = i mod 3; global.garr[k] = i; s += global.garr[k];",
      "k = i mod 3; m = i mod 2; lg[k, m] = s; s += lg[k, m];",
      "with (all) aw += i + x;",
      "s += i - k; iv2 = iv2 * 0.5 - i * k + s;",
      "switch (i mod 5) { case 0: case 1: s += 2; break; case 2: iv -= i; break; case 3: break; case 4: t += 'y'; }",
      "s += scr_mix(i, 2, k) mod 7;",
      "k = scr_argk; s += script_execute(k, i mod 4, 2) + script_execute(scr_argk, i, i mod 7, 1) + scr_argk(i, k) mod 11;",
      "t += scr_lmix(i mod 4, k) + scr_lrec(i mod 4);",
      "s += scr_prod(i mod 3 - 1, k, i * 0.5) + scr_prod(scr_prod(1, i, k), 2, 3) * 2;",
      "px += i * 0.5; py = py - 1; s += boxes;",
      "other.px = px + i; plain += 0.25; with (other) plain = i / 3;",
      "with (other) { py = i mod 2; px = px; s += boxes; } iv += other.py;",
      "px = i mod 3; py = py; s += boxes; plain = 'q' == 'q';",
      "if (px > 2) s += 1 else if (px <= 0) iv += 1; if (other.px >= 3) iv2 += 2; if (plain != 1) s += 3; "
      "while (px < 4) px += 1.5; with (other) if (px == 3) s += 5; px -= i mod 4;",
      "with (self) { iv += 1; with (other) { ov += other.iv; with (other) iv2 += other.ov mod 3; } } s += other.ov;",
      "ig[i mod 3, i mod 2] = i; s += ig[(i + 1) mod 3, 1];",
      "k = i mod 3; m = i mod 2; ig[k, m] += s mod 5; global.g2[k, m] = ig[k, m] + 1;",
      "global.g2[i mod 3, 1] += 2; s += global.g2[2, 1];",
      "other.og[i mod 3, i mod 2] = i; iv += other.og[1, 1];",
      "with (other) { og[i mod 3, 0] += 1; } s += other.og[0, 0];",
      "arr[2] = i; arr[4] += arr[2]; s += arr[4] mod 11;",
      "lg[1, 1] = i; s += lg[1, 1] + lg[2, 0];",
      "s += scr_zero() + scr_eight(i, 1, 2, 3, 4, 5, 6, k);",
      "s += scr_sum3(scr_add(i, 1), scr_id(k), scr_mix(i, 2, scr_zero())) mod 100;",
      "s += scr_sq(i mod 7) + scr_sq(scr_add(i, k)) mod 13 + scr_run8(i, 1, 2, 3, k, 5, 6, i * 0.5) + "
      "scr_run9(1, 2, 3, 4, 5, 6, 7, 8, i) + scr_add(i); "
      "t += scr_add(string(k), 'q') + scr_sum3('a', string(i), 'b');",
      "s += scr_with_add(i) + scr_arr_sum(i mod 5);",
      "iv = scr_four(i, scr_id(iv) mod 50, k, scr_six(1, 2, 3, 4, 5, i)) mod 1000;",
      "s += scr_five(i, 1, 2, 3, k) + scr_seven(1, 2, 3, 4, 5, 6, i) mod 9;",
      "k = i mod 2; m = k + 1; lg[k + 1, m - 1] = i; s += lg[k + 1, m - 1] + ig[k + 1, m - 1] + other.og[k, m - 1];",
      "k = i mod 2; m = k + 1; ig[k + 1, m - 1] = 5; global.g2[k, m - 1] = k < m; other.og[k + 2, m] = 'q' == 'q'; "
      "lg[k, m - 1] = s > 3; s += ig[2, 0] + global.g2[1, 0] + other.og[2, 1] + lg[k, k];",
      "s += scr_max(i, k) * 2 + scr_tak(i mod 7, 3, k mod 2); t += scr_max(string(i mod 3), '1');",
      "t += string(scr_pick(i mod 3, k, i, 'b')) + string(scr_pick(k, not_a_number(), 1, 2)) + scr_pick(1, i mod 3, "
      "string(k), 'x'); s += scr_pick(string(k), '1', 3, 4) + scr_pick(i * 0.5, k, scr_pick(k, i, 5, 6), iv);",
      "s += scr_order(i mod 4, k mod 3) + scr_order(i * 0.5, 1) * 3 + scr_order(k, k) * 5; t += string(scr_order(string(k), '1'));",
      "if (i mod 3 == 0 || (k == 1 && i > 2)) s += 1; if ((i > 3) xor (k < 2)) iv2 += 1; if (i < 2 && k > 0) iv -= 1;",
      "k = i mod 5; if (arr[k] < s) s += 1 else iv += 1; m = k mod 4; while (other.oarr[m] > iv) iv += 1; "
      "if (global.garr[2] >= k) global.garr[2] -= 1;",
      "iv2 += 0.5; other.ov -= 2; global.gg += i * 0.5; with (other) { ov += 0.25; ov *= 2; } iv = iv mod 7;",
      "ra[1] = i; ra = iv2 + 0.5; rb = 'w'; rb = iv + 1; s += ra + rb; ra = 'v'; ra += 'u'; t += ra;",
      "t += scr_clobber(string(k)); s += scr_beyond(i) + scr_add(scr_beyond(i, k, 2, 3, 4, 5), scr_beyond(k, 1));",
      "d = i mod 3; for (m = 0; m < 4; m += 1) s += lg[d, m];",
      "d = i mod 4; for (m = 2; m >= 0; m -= 1) lg[m, d] = m - s;",
      "d = i mod 3; for (m = 0; m < 4; m += 1) lg[d, m] = m * k; for (m = 0; m < 3; m += 1) s += lg[m, m];",
      "t = string(i mod 4); if (t == '' || t < '3' || t != string(k)) s += 1; k = string(k); if (k == t) iv += 1; k = i mod 3;",
      "d = i mod 5; for (m = 0; m < 5; m += 1) arr[m] = d; for (m = 4; m >= 0; m -= 1) s += arr[m];",
      "for (m = 0; m < 4; m += 1) other.oarr[m] = m; d = i mod 4; for (m = 0; m < 3; m += 1) s += other.oarr[d];",
      "d = s mod 7; for (m = 0; m < 3; m += 1) global.garr[m] = d; for (m = 0; m < 3; m += 1) s += global.garr[m];",
      "sa[0] = 0; sa[1] = 1; sa[2] = 2; sa[3] = 9; d = 0; k = i mod 4; while (sa[d] < k) d += 1; s += d; "
      "other.ob[0] = 5; other.ob[1] = 3; other.ob[2] = -1; d = 2; while (other.ob[d] <= k) d -= 1; s += d;",
      "tv = string(i mod 4); if (tv == '2') s += 1; if (tv != '0') iv += 1; other.ot = string(tv + 'a'); "
      "if (other.ot < '2') iv2 += 1; global.gt = string(k); if (global.gt == tv) s += 5; t += string(other.ot) + tv; "
      "ta[1] = i; ta = string(ta[1] mod 3); if (ta == '1') s += 2; with (other) ot = string(ot); t += other.ot;",
      "if ((i + k) mod 3 == 0) s += i - k;",
      "s += scr_add(i, k) * 0.5 + 1; s -= i / 0.25 - 2; d = scr_id(i) - 1.5; iv2 += d * 0.5; s += arr[i mod 5] * 0.5;",
      "k = i mod 3; print(i, k); print(k, i, s); if (i >= k && k < 2 || i == s) iv += 1; if (k != i xor s > 2) iv2 += k;",
      "if ((i + k) mod 3 == 0) s += i - k; if ((k - i) mod 4 != 1) s += i * k; else iv += 1; if ((i * k) mod -2 == 0) iv2 += 1;",
      "d = i / 4; if ((d + k) mod 2 == 0) s += d - k; m = 'q'; t += m; d = 'p'; d += m + m; t += d; d = 2; m = 3; d += m * m; s += d;",
      "d = i mod 2; m = i mod 3; s += lg[d, m] + lg[d + 1, m + 1] + lg[d, m + 1]; iv += ig[d + 1, m] + ig[d, m] + "
      "other.og[d, m + 1] + other.og[d + 1, m] + global.g2[d, m] + global.g2[d + 1, m + 1];",
      "k = i mod 5; m = (i * 3) mod 5; d = arr[k]; arr[k] = arr[m]; arr[m] = d; d = other.oarr[m]; "
      "other.oarr[m] = other.oarr[k]; other.oarr[k] = d; k = i mod 3;",
      "s += scr_ordering(not_a_number(), k) + scr_ordering(i mod 3, not_a_number()) * 16 + scr_ordering(k, i mod 3) * 256;",
      "px = i mod 4; plain = px - 1; if (px < 2) s += 1; if (px > 2) iv += 1; if (plain < 1) s += 2; if (plain > 1) iv2 += 1; "
      "if (other.px < 2) s += 4; if (other.px > 1) iv += 2; if (plain <= 0) s += 8; if (px >= 3) iv2 += 3;",
      "d = i mod 3; m = k mod 2; s += trio(d, m, i) + trio(i, d, m) * 2; d = i / 4; s += trio(d, m, k); m = 'x'; "
      "s += trio(k, d, m); m = k;",
      "d = i mod 3; m = k mod 2; s += quartet(d, m, k, i) + quartet(i, d, m, s mod 3) * 2; d = i / 4; "
      "s += quartet(m, d, k, i) + quartet(k, m, i, d); m = 'x'; s += quartet(i, k, d, m) + quartet(i, k, i, m); m = k;",
      "tw[0] = 'red'; tw[1] = 'blue'; tw[2] = 'grey'; switch (tw[i mod 3]) { case 'red': s += 1; break; case 'blue': iv += 1; "
      "case 'green': iv2 += 1; break; default: s += 7; } switch (string(i mod 4) + 'x') { "
      "case '1x': s += 10; case '2x': iv += 2; break; case 'x': s += 100; default: iv2 += 3 }",
      "la[0] = i; la[i mod 3 + 1] = 2; s += array_length_1d(la) + array_length_1d(arr) * 2 + array_length_1d(lg) * 4; "
      "d = arr; d[5] = 1; s += array_length_1d(d) * 8 + array_length_1d(arr) * 16; iv += array_length_1d(other.oarr) + "
      "array_length_1d(global.garr) + array_length_1d(grid) + array_length_1d(iv2); d = 0;",
      // Arrays measured as loop bounds and append indices: a local grown within its room and past it, an
      // instance's and the globals' arrays, a text appended, a measure of no array and the length on the left.
      "la = 0; for (m = 0; m < i mod 7; m += 1) la[array_length_1d(la)] = m * k; for (m = 0; m < array_length_1d(la); "
      "m += 1) s += la[m]; other.oarr[array_length_1d(other.oarr)] = i; global.garr[array_length_1d(global.garr)] = k; "
      "for (m = 0; m < array_length_1d(other.oarr); m += 1) iv += other.oarr[m]; for (m = 0; m <= array_length_1d("
      "global.garr); m += 1) iv2 += 1; la[array_length_1d(la)] = 'x'; t += string(array_length_1d(la)); d = 'y' + "
      "string(k); la[array_length_1d(la)] = d; t += la[array_length_1d(la) - 1] + d; d = la; "
      "d[array_length_1d(d)] = 2; m = 0; while (array_length_1d(d) > m) m += 2; s += m + array_length_1d(la); "
      "if (array_length_1d(iv2) < 1) s += 1; d = 0; d[array_length_1d(d)] = 1; d[array_length_1d(d)] = nothing(); "
      "s += is_undefined(d[1]) * 4; m = 0; d = 0;",
      // Loops summing elements up to a measured length: a local's, an instance's and the globals' elements into a
      // local by the counter or a fixed index, texts joined, and a step of 2.
      "la = 0; for (m = 0; m < 3 + i mod 4; m += 1) la[m] = m * 0.5 + k; d = 0; for (m = 0; m < array_length_1d(la); "
      "m += 1) d += la[m]; s += d; for (m = 0; m < array_length_1d(other.oarr); m += 1) d += other.oarr[m]; "
      "for (m = 1; m < array_length_1d(global.garr); m += 2) d += global.garr[m]; for (m = 0; m < array_length_1d(la); "
      "m += 1) d += arr[2]; s += d + m; d = 'a'; tw[0] = 'p'; tw[1] = 'q'; for (m = 0; m < array_length_1d(tw); m += 1) "
      "d += tw[m]; t += d; m = 0; d = 0;",
      "s += scr_upto(i mod 6, k + 3) + scr_upto(i * 0.5, 7) + scr_upto(not_a_number(), 2) * 3; "
      "t += scr_texts(string(i mod 3) + 'e', k, i); s += 5 + i mod 6 - (2 - iv2 * 0.5) + 3 * (i / 4);",
      "d = i mod 3; s += duo(d, k) + duo(i / 4, 2) * 3 + duo(k + 1, s mod 5) * 5; m = 'x'; s += duo(m, d) + duo(d, m); "
      "m = k; s += duo(1, duo(m, i / 2));",
      "m = string(i mod 4) + 'ab'; d = i * 0.5; s += tally(m) + tally(d) + tally(string(k)) + tally2(m, d) + "
      "tally2(string(i), m) + tally2(d, string(k mod 3)) + duo(tally(m), 2); t += string(tally2(m + m, 'x') + tally2(d, m + 'q')); "
      "m += 'yz'; s += tally2(m, m) + tally2(d, m) + tally2(m, d) * 2; t += string(k) + m;",
      "with (1) { wv += i; s += wv + n; } d = 100002 + i mod 3; d.dv = d.n + i; d.dv += 0.5; s += d.dv + d.x; d = 0;",
      // Through ids held in a local: object indices (the first instance of each), live ids one after another
      // and a deactivated instance's, read (a variable of the lists, a float built-in) and stored into.
      "d = 1 + i mod 2; s += d.n + d.plain; d.dv = i; iv += d.dv; d = 100005 - i mod 4; d.dv = iv; d.dv += d.n; "
      "s += d.dv mod 11 + d.px; d = 0;",
      // Counted up and added into a local through an id in a local: `d.dv += c` (and -=, *=), `s += d.dv`, and
      // a variable plus a constant stored into another variable or through another local.
      "d = 100002 + i mod 3; d.dv = i; d.dv += 2; d.dv -= 1.5; d.dv *= 2; s += d.dv; s += d.px; d.dv += k; "
      "s += d.dv; m = 100002 + k mod 3; m.dv = d.dv + 1; d.dw = d.dv * 2; s += m.dv + d.dw; d = 1 + i mod 2; "
      "d.dv = k; d.dv += 1; s += d.dv; iv += d.n; d = 0; m = 0;",
      // Switches whose tests run as one chain: int and real constants mixed, a constant twice, the default
      // first, clauses falling through, values between the cases, and texts (the empty one among them).
      "switch (i mod 7) { default: s += 1; case 2: iv += 1; break; case 4: case 2: s += 100; break; case 0: "
      "iv2 += 0.5; case 5: s -= 3; } switch (i * 0.5 - 2) { case 1.5: s += 1; break; case -1: case 0.5: iv += 2; "
      "case 1: iv2 += 1; break; case -1: s += 50; default: t += 'r'; case 2.5: s += 9; }",
      "d = (i mod 5) / 4; switch (d) { case 0.25: s += 1; break; case 1: iv += 1; break; case 0.5: case 0.75: "
      "iv2 += 3; } m = string(i mod 3) + 'x'; if (i mod 4 == 3) m = ''; switch (m) { default: t += 'd'; break; "
      "case '1x': case '1x': s += 1; case '2x': iv += 1; break; case '': s += 50; } d = 0; m = 0;",
      // Rows of a local 2-D array grown by loops that append to them: a new row, then past its room.
      "d = 0; k = i mod 3; for (m = 0; m < 5; m += 1) d[k, m] = m + i; for (m = 5; m < 40; m += 1) d[k, m] = m * k; "
      "s += d[k, 39] + d[k, 4] * 2 + d[k, 0] * 3; d = 0;",
      // Rows measured as loop bounds and values: a row of a local, one the array lacks, a measure of no array,
      // an index that is no whole number, and one that is no number.
      "d = i mod 4; for (m = 0; m < array_length_2d(lg, d); m += 1) s += lg[d mod 3, m]; m = 0; "
      "while (array_length_2d(lg, d) > m) m += 3; s += m + array_length_2d(lg, d) * 2 + array_length_2d(d, m); "
      "d = (i mod 5) / 2; iv += array_length_2d(lg, d); d = 'x'; iv2 += array_length_2d(lg, d); d = 0;",
      // Locals copied into locals and a local plus a constant stored into a local, over reals, texts, undefined
      // values, int64 values and arrays on either side (the tree executor takes no arithmetic of int64 values).
      "d = k; m = d; s += m; d = t + 'p'; m = d; s += m == d; d = nothing(); m = d; s += is_undefined(m); d = int64(k); m = d; "
      "t += string(m); d = arr; m = d; s += m[1]; m = 'x'; m = k + 1; d = m - 1; s += d; m = 'y'; d = k - 2; m = m; "
      "m = d + 2; s += d + m; d = int64(4); m = 'z'; m = d; t += string(m) + string(is_undefined(m)); d = 0; m = 0;",
      // mod and div of reals: whole ones of both signs and fractions (beyond 32 bits the tree executor wraps).
      "d = i - 7; m = k * k + 1; s += d mod m + d div m + (d * 0.5) mod m + (d * 0.5) div m; m = -m; "
      "s += d mod m + d div m + (i * 100) div m + (i * 100) mod 3 + (i - 4) mod 2 + (4 - i) mod 2; "
      "t += string((0 - i) mod 2) + string(d div m); d = 0; m = 0;",
      // A local negated where it lies: a real of either sign, then values that are no reals.
      "d = i - k * 2; if (d < 0) d = -d; s += d + scr_gap(i mod 5, k, 2) + scr_gap(k, i * 0.5, scr_gap(i, 3, 1)); "
      "d = -d; s += d; d = nothing(); m = is_undefined(d); s += m; d = 0;",
      // Scripts returning a built-in's value for reals: of a local and an argument, of texts, nested.
      "s += scr_duo(i mod 5, k, 2) + scr_duo(i * 0.5, 1, k) + scr_tally(string(i), k) + scr_tally(i, 'abcde'); "
      "m = scr_duo(k, scr_tally(t + 'x', 'ab'), 3); s += m + scr_tally(scr_duo(i, 2, 1), string(k)); m = 0; "
      "s += scr_duo(i, k, 'x') + scr_pair(i, k) + scr_pair(string(i), k) + scr_pair(k * 0.5, 'y');",
      // A local's mod as an argument or an operand, constant arguments pushed in twos, and a constant's
      // operation whose result the next constant's add or sub takes, into a sum, a local's store or an argument.
      "s += scr_duo(i mod 100, 50, 30) * 0.5 + 1; d = (i mod 7) * 3 - 2; s += d * 0.25 + 2 - 1 + scr_sum3(1, 2, 3); "
      "s += scr_five(i mod 4, 1, 2, 3, 4) + scr_id((k mod 3) * 0.5 - 1 + 4); iv2 += (i mod 3) * 2 + 7 - 1; d = 0;",
      // Runs of operations stored into a callee's locals, with fractions, negatives and nested calls.
      "t += scr_into(i mod 5, k * 0.5, i - 2) + scr_into(k, 3, 0.25) + scr_into(scr_gap(i, k, 1), -1, k); "
      "s += scr_bump(i mod 3, k) + scr_bump(0.5, -1);",
      // Elements of a local array that hold texts and an array, pushed as arguments and as values.
      "d = 0; d[0] = 'ab'; d[1] = arr; d[2, 1] = string(i); t += scr_id(d[0]) + scr_clobber(d[2, 1]) + d[0]; "
      "m = d[1]; s += m[2] + array_length_1d(scr_id(d[1])); d = 0; m = 0;",
      // Texts of growing and shrinking lengths passed from a local array at one depth, after callees that changed
      // their copies, and down a recursion.
      "d = 0; d[0] = 'a'; d[1] = string(i) + 'bcdefghij'; d[2] = ''; for (m = 0; m < 3; m += 1) t += scr_clobber(d[m]) + "
      "scr_id(d[(m + i) mod 3]); t += scr_tdeep(d[i mod 3], i mod 10) + d[0] + d[1] + d[2]; d = 0; m = 0;",
      // Records made by a script into a local array, compared by a script, swapped through a local, written by
      // scripts through their arguments and read back.
      "d = 0; d[0] = scr_rec2(i mod 3, k); d[1] = scr_rec2(k mod 3, i); if (scr_before(d[1], d[0])) { m = d[0]; "
      "d[0] = d[1]; d[1] = m; } m = d[0]; s += m[0] * 2 + m[1] + scr_lpoke(d[1]) + scr_apoke(d[0]); m = d[1]; "
      "s += m[0] + m[1]; d[1] = d[0]; m = d[1]; s += m[1]; d = 0; m = 0;",
      // A record, a text and a real of one local array read by a local index and by constant ones, the record
      // then written through the local that read it and through a callee's copy.
      "d = 0; d[0] = scr_rec2(i mod 3, k); d[1] = string(k) + 'q'; d[2] = i * 0.5; m = 0; m = d[m]; m[1] = 4; "
      "s += d[2] + scr_lpoke(d[0]); m = d[0]; s += m[0] + m[1]; t += d[1]; m = 1; t += d[m]; d = 0; m = 0;",
      // Records moved between elements of a local array by local indices, over a real and over a record, then
      // written through copies; arguments stored whole into a callee's locals.
      "d = 0; d[0] = scr_rec2(i mod 3, k); d[1] = scr_rec2(k mod 3, i); d[2] = 0; e = 2; m = i mod 2; d[e] = d[m]; "
      "e = 1 - m; d[e] = d[m]; m = d[0]; m[1] = 5; s += m[0] + m[1]; m = d[2]; m[0] = 4; s += m[0]; m = d[1]; "
      "s += m[0] * 3 + m[1] + scr_keep(d[0], d[2]); d = 0; m = 0; e = 0;",
      // Texts moved between elements of two local arrays by local indices (over a real, a longer and a shorter
      // text, an array, the element itself and one past the end) and compared there.
      "d = 0; e = 0; d[0] = string(i mod 3) + 'b'; d[1] = 'a' + string(k); d[2] = ''; e[0] = 1; e[1] = 'xyzxyzxyz'; "
      "e[2] = arr; m = i mod 3; k = (i + 1) mod 3; t += e[1]; e[m] = d[k]; e[k] = d[m]; d[m] = d[m]; t += e[1]; "
      "d[k] = e[m]; if (d[m] < d[k]) s += 1; if (e[k] == d[m]) s += 2; "
      "if (d[k] >= e[m]) iv += 1; if (e[m] != d[m]) iv2 += 1; if (d[m] <= d[m]) s += 4; if (d[k] > e[k]) s += 8; "
      "k = 4; e[k] = d[m]; t += d[0] + d[1] + d[2] + e[m] + e[k] + string(array_length_1d(e)); d = 0; e = 0; m = 0; "
      "k = i mod 3;",
      // Records of two locals ordered field by field in three comparisons and two logic ops, with text and
      // real second fields.
      "d = 0; e = 0; d[0] = i mod 3; d[1] = string(k mod 2); e[0] = k mod 3; e[1] = string(i mod 2); "
      "m = d[0] < e[0] || (d[0] == e[0] && d[1] < e[1]); s += m + (d[0] >= e[0] && (e[0] != d[0] || d[1] <= e[1])); "
      "d[1] = i * 0.5; e[1] = k; s += d[0] > e[0] ^^ (d[1] < e[1] || e[0] == d[0]); d = 0; e = 0; m = 0;",
      // Records, a real and a text of one local array passed by local indices to scripts, two at once.
      "d = 0; d[0] = scr_rec2(i mod 3, k); d[1] = scr_rec2(k mod 3, i); d[2] = string(k); d[3] = i; m = i mod 2; "
      "e = 1 - m; s += scr_before(d[m], d[e]) + scr_keep(d[e], d[m]); m = d[e]; s += m[0]; m = 2 + (i mod 2); e = 1; "
      "m = scr_rec2(d[m], d[e]); e = m[1]; t += string(m[0]) + string(e[1]); d = 0; e = 0; m = 0;",
      // Records passed to scripts that read their fields through the arguments: ordered, compared, one field read
      // alone and one read before the callee writes its copy.
      "d = 0; d[0] = scr_rec2(i mod 3, k); d[1] = scr_rec2(k mod 3, i * 0.5); m = i mod 2; s += scr_fields(d[0], d[1]) "
      "+ scr_mixed(d[1], d[0]) * 2 + scr_second(d[m]) + scr_rpoke(d[1]); m = d[1]; s += m[1]; d = 0; m = 0;",
      // Text elements read by computed indices into sums of texts the stack holds, a real element into a
      // sum of reals.
      "d = 0; d[0] = string(i mod 3) + 'b'; d[1] = ''; d[2] = 'xyzxyzxyzxyz' + string(k); d[3] = k; m = i mod 3; "
      "t += d[(m + 1) mod 3] + d[m] + d[(m + 2) mod 3]; t += 'p' + d[(k + m) mod 3]; s += d[m * 0 + 3] + d[3]; "
      "d = 0; m = 0;",
      // Texts, reals and an array in elements of an instance's and the globals' arrays, read by local indices
      // as arguments of built-ins that only read them (alone, two at once and through a script).
      "ga = 0; global.gn = 0; ga[0] = string(i) + 'Ab'; ga[1] = 'Q' + string(k); ga[2] = k; "
      "global.gn[0] = 'pq' + string(i mod 3); global.gn[1] = i; global.gn[2] = arr; m = i mod 3; e = k mod 3; "
      "s += tally(ga[m]) + tally2(global.gn[e], ga[m]) + tally(global.gn[m]) + array_length_1d(global.gn[e]); "
      "t += string(ga[m]) + string(scr_tally(ga[e], global.gn[m])); ga = 0; global.gn = 0; m = 0; e = 0;",
  };
  std::uniform_int_distribution<int> head(0, 5), body(0, static_cast<int>(std::size(kBodies)) - 1), count(1, 3),
      limit(0, 40);
  int h = head(random), turns = limit(random);
  char text[128];
  std::snprintf(text, sizeof text, kHeads[h], turns);
  std::string program =
      "var i, s, t, n, k, m, lg, d, e; s = 0; t = ''; iv = 0; iv2 = 1; other.ov = 0; global.gg = 0; "
      "for (k = 0; k < 5; k += 1) { arr[k] = k; other.oarr[k] = 0; } for (k = 0; k < 3; k += 1) { grid[k, 0] = 0; "
      "grid[k, 1] = 0; for (m = 0; m < 4; m += 1) { lg[k, m] = k * 4 + m; "
      "ig[k, m] = k - m; global.g2[k, m] = m * 2 + k; other.og[k, m] = k + m * 3; } } global.garr[2] = 0; with (all) aw = 0; ";
  program += text;
  program += " { ";
  for (int k = onlyBody ? 1 : count(random); k > 0; --k) {
    program += onlyBody ? onlyBody : kBodies[body(random)];
    program += " ";
  }
  if (h >= 3) program += "i += 1; ";
  program += "}";
  if (h == 5) program += " until (i >= " + std::to_string(turns) + ");";
  program += " print(s, iv, iv2, other.ov, global.gg, arr[0], arr[3], other.oarr[1], grid[1, 1], grid[2, 1], global.garr[1], lg[2, 1], t, i, aw, other.aw); "
             "print(arr[4]); d = ''; for (k = 0; k < 3; k += 1) for (m = 0; m < 4; m += 1) d += string(lg[k, m]) + ',' + "
             "string(ig[k, m]) + ',' + string(global.g2[k, m]) + ',' + string(other.og[k, m]) + ';'; print(d); "
             "print(plain, px, py, boxes, other.plain, other.px, other.py, other.boxes)";
  return program;
}

TEST_F(Both, GeneratedLoopsAgree) {
  std::mt19937 random(20240611);
  for (int k = 0; k < 120; ++k) {
    std::string source = GeneratedLoop(random);
    std::string tree = RunOn(false, source.c_str());
    EXPECT_EQ(tree, RunOn(true, source.c_str())) << source;
    EXPECT_EQ(tree.find("error"), std::string::npos) << source << "\n" << tree;
  }
  // Loops of one statement that run as one form: each head around them.
  for (const char* only : {"if ((i + k) mod 3 == 0) s += i - k;", "if ((k * i) mod 4 != 1) s += i * k;", "s += i * i;",
                           "s += k - i;", "s += s - i;"}) {
    for (int k = 0; k < 12; ++k) {
      std::string source = GeneratedLoop(random, only);
      std::string tree = RunOn(false, source.c_str());
      EXPECT_EQ(tree, RunOn(true, source.c_str())) << source;
    }
  }
}

// The same programs with argument_count the library's variable, so that the scripts' tests of the count and
// of argument[k] take the interpreter's fused forms, and loops of one statement calling the scripts whose
// tests are joined: directly, by index, as nested arguments and from inside a with.
TEST_F(BothCounted, GeneratedLoopsWithTheLibraryCountAgree) {
  std::mt19937 random(20261221);
  for (int k = 0; k < 30; ++k) {
    std::string source = GeneratedLoop(random);
    std::string tree = RunOn(false, source.c_str());
    EXPECT_EQ(tree, RunOn(true, source.c_str())) << source;
    EXPECT_EQ(tree.find("error"), std::string::npos) << source << "\n" << tree;
  }
  for (const char* only : {"s += scr_tjoin(i mod 4, i mod 6) + scr_tjoin(k, i mod 5, i) * 10 + scr_beyond(i, k, 1);",
                           "iv += scr_tjoin_other(i mod 3, i mod 7) + scr_tjoin_apart(i mod 9, k, i) * 4 + "
                           "script_execute(scr_tjoin, 2, i mod 5) * 16;",
                           "with (other) s += scr_tjoin(scr_tjoin_other(k, i mod 6), scr_add(i mod 4, 1)) + "
                           "scr_state_at(i, k) + scr_tjoin_apart(7, i * 0.5);"}) {
    for (int k = 0; k < 8; ++k) {
      std::string source = GeneratedLoop(random, only);
      std::string tree = RunOn(false, source.c_str());
      EXPECT_EQ(tree, RunOn(true, source.c_str())) << source;
      EXPECT_EQ(tree.find("error"), std::string::npos) << source << "\n" << tree;
    }
  }
  EXPECT_EQ(ArgumentTestKinds("scr_tjoin"), (std::array<int, 5>{3, 3, 2, 1, 1}));
  EXPECT_EQ(ArgumentTestKinds("scr_tjoin_other"), (std::array<int, 5>{2, 2, 0, 2, 1}));
  EXPECT_EQ(ArgumentTestKinds("scr_tjoin_apart"), (std::array<int, 5>{2, 2, 0, 0, 0}));
}

}  // namespace
