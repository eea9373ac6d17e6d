// Everyday library work that the other rows leave out, written as game code writes it: texts built and
// walked through locals and globals, searches and case changes a character at a time, number texts, lists
// of texts, stacks and queues, lists emptied from the front, buffers written and read back, base64 and md5
// of texts, random numbers.
#include "bench/libmark/Libmark.h"

namespace {

std::string num(long n) { return std::to_string(n); }

// A text built from the numbers 0 .. n-1 with s += string(i), held in a local.
void buildLocal(BenchReport& r) {
  Libmark_Text(r, "shape_build_local", 10000, [](long n) {
    return "var s, i; s = \"\"; for (i = 0; i < " + num(n) + "; i += 1) s += string(i); return string_length(s);";
  }, 1.0, "lua5.4", 10);
}

// The same text built in a global variable.
void buildGlobal(BenchReport& r) {
  Libmark_Text(r, "shape_build_global", 10000, [](long n) {
    return "var i; global.s = \"\"; for (i = 0; i < " + num(n) +
           "; i += 1) global.s += string(i); return string_length(global.s);";
  }, 1.0, "lua5.4", 10);
}

std::string walk(long n, const std::string& s) {
  return s + " = string_repeat(\"abcdefghij\", " + num(n / 10) + "); k = 0; for (i = 1; i <= string_length(" + s +
         "); i += 1) { c = string_char_at(" + s + ", i); t = string_copy(" + s + ", i, 3); if (c == \"e\") k += string_length(t); } "
         "return k;";
}

// A text of n characters walked with string_char_at and string_copy(s, i, 3), held in a local.
void walkLocal(BenchReport& r) {
  Libmark_Text(
      r, "shape_walk_local", 10000, [](long n) { return "var s, i, k, c, t; " + walk(n, "s"); }, 1.0, "lua5.4", 10);
}

// The same walk over a text held in a global variable.
void walkGlobal(BenchReport& r) {
  Libmark_Text(
      r, "shape_walk_global", 10000, [](long n) { return "var i, k, c, t; " + walk(n, "global.s"); }, 1.0, "lua5.4",
      10);
}

// string_count, string_pos of a missing text and string_replace of the first match over n matches.
void searches(BenchReport& r) {
  Libmark_Text(r, "shape_searches", 100000, [](long n) {
    return "var s, k, c, t; s = string_repeat(\"ab,\", " + num(n) + "); c = 0; for (k = 0; k < 10; k += 1) { "
           "c += string_count(\",\", s); c += string_pos(\"zz\", s); t = string_replace(s, \"b,\", \"x\"); "
           "c += string_length(t); } return c;";
  }, 1.0, "lua5.4", 10);
}

// Each character of a text of n characters taken to lower case, its code read with ord and made again with chr.
void perChar(BenchReport& r) {
  Libmark_Text(r, "shape_per_char", 10000, [](long n) {
    return "var s, i, k, c, o; s = string_repeat(\"AbCdEfGhIj\", " + num(n / 10) + "); k = 0; "
           "for (i = 1; i <= string_length(s); i += 1) { c = string_lower(string_char_at(s, i)); o = ord(c); "
           "if (chr(o) == c) k += o; } return k;";
  }, 1.0, "lua5.4", 10);
}

// n numbers made into texts with two decimals, read back with real and stripped to their digits.
void numberTexts(BenchReport& r) {
  Libmark_Text(r, "shape_number_texts", 10000, [](long n) {
    return "var i, k, t; k = 0; for (i = 0; i < " + num(n) + "; i += 1) { t = string_format(i * 0.25, 1, 2); "
           "k += real(t) + string_length(string_digits(t)); } return k;";
  }, 1.0, "lua5.4", 10);
}

// A ds_list of n texts sorted, shuffled and sorted the other way.
void textList(BenchReport& r) {
  Libmark_Text(r, "shape_text_list", 10000, [](long n) {
    return "var l, i, t; l = ds_list_create(); for (i = 0; i < " + num(n) + "; i += 1) ds_list_add(l, \"item\" + "
           "string((i * 7919) mod " + num(n) + ")); ds_list_sort(l, true); ds_list_shuffle(l); ds_list_sort(l, false); "
           "t = ds_list_find_value(l, 0); ds_list_destroy(l); return t;";
  }, 1.0, "lua5.4", 10);
}

// 1,000 ds_list_find_index calls over a list of n numbers.
void findIndex(BenchReport& r) {
  Libmark_Text(r, "shape_find_index", 10000, [](long n) {
    return "var l, i, k, s; l = ds_list_create(); for (i = 0; i < " + num(n) + "; i += 1) ds_list_add(l, i); s = 0; "
           "for (k = 0; k < 1000; k += 1) s += ds_list_find_index(l, (k * 7919) mod " + num(n) + "); "
           "ds_list_destroy(l); return s;";
  });
}

// n numbers pushed on a ds_stack and a ds_queue and popped off both.
void stackQueue(BenchReport& r) {
  Libmark_Text(r, "shape_stack_queue", 100000, [](long n) {
    return "var st, q, i, s; st = ds_stack_create(); q = ds_queue_create(); s = 0; for (i = 0; i < " + num(n) +
           "; i += 1) { ds_stack_push(st, i); ds_queue_enqueue(q, i); } "
           "while (!ds_stack_empty(st)) s += ds_stack_pop(st); while (!ds_queue_empty(q)) s += ds_queue_dequeue(q); "
           "ds_stack_destroy(st); ds_queue_destroy(q); return s;";
  }, 1.0, "lua5.4", 10);
}

// A ds_list of n numbers emptied by reading and deleting its first entry.
void deleteFront(BenchReport& r) {
  Libmark_Text(r, "shape_list_delete_front", 2000, [](long n) {
    return "var l, i, s; l = ds_list_create(); for (i = 0; i < " + num(n) + "; i += 1) ds_list_add(l, i); s = 0; "
           "while (ds_list_size(l) > 0) { s += ds_list_find_value(l, 0); ds_list_delete(l, 0); } "
           "ds_list_destroy(l); return s;";
  }, 1.0, "lua5.4", 10);
}

// n records of a u8, an f32 and a text written to a growing buffer and read back.
void bufferRecords(BenchReport& r) {
  Libmark_Text(r, "shape_buffer_records", 10000, [](long n) {
    return "var b, i, s; b = buffer_create(1, 1, 1); for (i = 0; i < " + num(n) + "; i += 1) { "
           "buffer_write(b, 1, i mod 256); buffer_write(b, 8, i * 0.5); buffer_write(b, 11, \"t\" + string(i mod 100)); } "
           "buffer_seek(b, 0, 0); s = 0; for (i = 0; i < " + num(n) + "; i += 1) { s += buffer_read(b, 1); "
           "s += buffer_read(b, 8); s += string_length(buffer_read(b, 11)); } buffer_delete(b); return s;";
  }, 1.0, "lua5.4", 10);
}

// n short texts encoded to base64 and decoded again.
void base64Texts(BenchReport& r) {
  Libmark_Text(r, "shape_base64", 10000, [](long n) {
    return "var i, k, t; k = 0; for (i = 0; i < " + num(n) + "; i += 1) { t = base64_encode(\"text number \" + "
           "string(i)); k += string_length(base64_decode(t)); } return k;";
  }, 1.0, "lua5.4", 10);
}

// The md5 digests of n short texts.
void md5Texts(BenchReport& r) {
  Libmark_Text(r, "shape_md5", 10000, [](long n) {
    return "var i, k; k = 0; for (i = 0; i < " + num(n) + "; i += 1) k += string_length(md5_string_utf8(\"text number \" + "
           "string(i))); return k;";
  }, 1.0, "lua5.4", 10);
}

// n turns of irandom, random_range and choose of three numbers, summed.
void randoms(BenchReport& r) {
  Libmark_Text(r, "shape_randoms", 100000, [](long n) {
    return "var i, k; k = 0; random_set_seed(1); for (i = 0; i < " + num(n) + "; i += 1) k += irandom(9) + "
           "random_range(1, 2) + choose(1, 2, 3); return k;";
  }, 1.0, "lua5.4", 10);
}

}  // namespace

BENCH_CASE("strings: building a text with s += string(i) in a local", buildLocal);
BENCH_CASE("strings: building a text with s += string(i) in a global", buildGlobal);
BENCH_CASE("strings: string_char_at and string_copy over a text in a local", walkLocal);
BENCH_CASE("strings: string_char_at and string_copy over a text in a global", walkGlobal);
BENCH_CASE("strings: string_count, string_pos and string_replace over many matches", searches);
BENCH_CASE("strings: string_lower, ord and chr a character at a time", perChar);
BENCH_CASE("strings: string_format, real and string_digits of numbers", numberTexts);
BENCH_CASE("structures: ds_list of texts sorted, shuffled and sorted again", textList);
BENCH_CASE("structures: ds_list_find_index over a long list", findIndex);
BENCH_CASE("structures: ds_stack and ds_queue pushed and popped", stackQueue);
BENCH_CASE("structures: ds_list emptied from the front", deleteFront);
BENCH_CASE("buffers: u8, f32 and text records written and read back", bufferRecords);
BENCH_CASE("hashes: base64_encode and base64_decode of short texts", base64Texts);
BENCH_CASE("hashes: md5_string_utf8 of short texts", md5Texts);
BENCH_CASE("math: irandom, random_range and choose in a loop", randoms);
