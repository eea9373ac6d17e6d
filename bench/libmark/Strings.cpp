// Strings walked, split, measured and rebuilt as game code does it.
#include "bench/libmark/Libmark.h"

namespace {

// A text of n characters read back one character at a time, its length asked at every step.
void charAt(BenchReport& r) {
  Libmark_Text(r, "string_char_at", 10000, [](long n) {
    return "var s, i, n, c; s = string_repeat(\"abcdefghij\", " + std::to_string(n / 10) +
           "); n = 0; for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); if (c == \"e\") n += 1; "
           "} return n;";
  }, 1.0, "lua5.4", 10);
}

// The same walk over text of two- and three-byte characters.
void charAtWide(BenchReport& r) {
  Libmark_Text(r, "string_char_at_wide", 10000, [](long n) {
    return "var s, i, n, c; s = string_repeat(\"a\u00e9\u20acbcdefghi\", " + std::to_string(n / 10) +
           "); n = 0; for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); if (c == \"\u20ac\") n += 1; "
           "} return n;";
  }, 1.0, "lua5.4", 10);
}

// The same walk with the character kept in an instance variable.
void charAtIntoInstance(BenchReport& r) {
  Libmark_Text(r, "string_char_at_self", 10000, [](long n) {
    return "var s, i, n; s = string_repeat(\"abcdefghij\", " + std::to_string(n / 10) +
           "); n = 0; for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); if (c == \"e\") n += 1; "
           "} return n;";
  }, 1.0, "lua5.4", 10);
}

// The same walk with both the text and the character kept in instance variables.
void charAtOfInstance(BenchReport& r) {
  Libmark_Text(r, "string_char_at_self_text", 10000, [](long n) {
    return "var i, n; s = string_repeat(\"abcdefghij\", " + std::to_string(n / 10) +
           "); n = 0; for (i = 1; i <= string_length(s); i += 1) { c = string_char_at(s, i); if (c == \"e\") n += 1; "
           "} return n;";
  }, 1.0, "lua5.4", 10);
}

// "0,1,2,...," split into its numbers with string_pos, string_copy and string_delete.
void split(BenchReport& r) {
  Libmark_Text(r, "string_split", 5000, [](long n) {
    return "var s, i, p, t, total; s = \"\"; for (i = 0; i < " + std::to_string(n) +
           "; i += 1) s += string(i) + \",\"; total = 0; while (string_length(s) > 0) { p = string_pos(\",\", s); "
           "t = string_copy(s, 1, p - 1); total += real(t); s = string_delete(s, 1, p); } return total;";
  }, 1.0, "lua5.4", 10);
}

// The same split, the rest taken with string_copy instead of string_delete.
void splitByCopy(BenchReport& r) {
  Libmark_Text(r, "string_split", 5000, [](long n) {
    return "var s, i, p, t, total; s = \"\"; for (i = 0; i < " + std::to_string(n) +
           "; i += 1) s += string(i) + \",\"; total = 0; while (string_length(s) > 0) { p = string_pos(\",\", s); "
           "t = string_copy(s, 1, p - 1); total += real(t); s = string_copy(s, p + 1, string_length(s) - p); } "
           "return total;";
  }, 1.0, "lua5.4", 10);
}

// The same split of numbers each followed by a two-byte character and the comma.
void splitWide(BenchReport& r) {
  Libmark_Text(r, "string_split_wide", 5000, [](long n) {
    return "var s, i, p, t, total; s = \"\"; for (i = 0; i < " + std::to_string(n) +
           "; i += 1) s += string(i) + \"\u00e9,\"; total = 0; while (string_length(s) > 0) { p = string_pos(\",\", s); "
           "t = string_copy(s, 1, p - 2); total += real(t); s = string_delete(s, 1, p); } return total;";
  }, 1.0, "lua5.4", 10);
}

// The same split with the text in an instance variable.
void splitInstance(BenchReport& r) {
  Libmark_Text(r, "string_split", 5000, [](long n) {
    return "var i, p, t, total; s = \"\"; for (i = 0; i < " + std::to_string(n) +
           "; i += 1) s += string(i) + \",\"; total = 0; while (string_length(s) > 0) { p = string_pos(\",\", s); "
           "t = string_copy(s, 1, p - 1); total += real(t); s = string_delete(s, 1, p); } return total;";
  }, 1.0, "lua5.4", 10);
}

// A text of n characters emptied by deleting its first character until none is left.
void deleteFront(BenchReport& r) {
  Libmark_Text(r, "string_delete_front", 10000, [](long n) {
    return "var s, n; s = string_repeat(\"abcdefghij\", " + std::to_string(n / 10) +
           "); n = 0; while (string_length(s) > 0) { if (string_char_at(s, 1) == \"e\") n += 1; s = string_delete(s, 1, 1); } "
           "return n;";
  }, 1.0, "lua5.4", 10);
}

// string_length and string_copy(s, 1, 3) asked 200 times of a text of n bytes.
void bigText(BenchReport& r) {
  Libmark_Text(r, "string_big", 100000, [](long n) {
    return "var s, i, n; s = string_repeat(\"abcdefghij\", " + std::to_string(n / 10) +
           "); n = 0; for (i = 0; i < 200; i += 1) { n += string_length(s); n += string_length(string_copy(s, 1, 3)); } "
           "return n;";
  }, 1.0, "lua5.4", 10);
}

// Every blank of a text of n words replaced.
void replaceAll(BenchReport& r) {
  Libmark_Text(r, "string_replace_all", 10000, [](long n) {
    return "var s, t; s = string_repeat(\"word \", " + std::to_string(n) +
           "); t = string_replace_all(s, \" \", \"_\"); return string_length(t);";
  }, 1.0, "lua5.4", 10);
}

// n numbers printed with two decimals.
void format(BenchReport& r) {
  Libmark_Text(r, "string_format", 10000, [](long n) {
    return "var i, n, t; n = 0; for (i = 0; i < " + std::to_string(n) +
           "; i += 1) { t = string_format(i * 1.5, 10, 2); n += string_byte_length(t); } return n;";
  }, 1.0, "lua5.4", 10);
}

// A text of n words turned to upper case and back.
void changeCase(BenchReport& r) {
  Libmark_Text(r, "string_upper", 10000, [](long n) {
    return "var s, t; s = string_repeat(\"Word \", " + std::to_string(n) +
           "); t = string_lower(string_upper(s)); return string_length(t);";
  }, 1.0, "lua5.4", 10);
}

// A text of n numbers between spaces read into their sum a byte at a time with string_byte_at.
void digits(BenchReport& r) {
  Libmark_Text(r, "string_digits_by_byte", 10000, [](long n) {
    return "var s, i, v, c, t; s = string_repeat(\"12345 678 90 4321 \", " + std::to_string(n / 4) +
           "); v = 0; t = 0; for (i = 1; i <= string_length(s); i += 1) { c = string_byte_at(s, i); "
           "if (c == 32) { t += v; v = 0; } else v = v * 10 + c - 48; } return t;";
  }, 1.0, "lua5.4", 10);
}

// The same text cut at each space found with string_char_at, each word read with real(string_copy(...)).
void words(BenchReport& r) {
  Libmark_Text(r, "string_words_real", 10000, [](long n) {
    return "var s, i, b, t; s = string_repeat(\"12345 678 90 4321 \", " + std::to_string(n / 4) +
           "); b = 1; t = 0; for (i = 1; i <= string_length(s); i += 1) if (string_char_at(s, i) == \" \") { "
           "t += real(string_copy(s, b, i - b)); b = i + 1; } return t;";
  }, 1.0, "lua5.4", 10);
}

// A text grown by n string_insert calls of one letter at a spread of places.
void insert(BenchReport& r) {
  Libmark_Text(r, "string_insert_loop", 2000, [](long n) {
    return "var s, i; s = \"\"; for (i = 0; i < " + std::to_string(n) +
           "; i += 1) s = string_insert(chr(97 + i mod 26), s, (i * 7) mod (string_length(s) + 1) + 1); "
           "return string_length(s);";
  }, 1.0, "lua5.4", 10);
}

}  // namespace

BENCH_CASE("strings: string_char_at(s, i) over a whole text", charAt);
BENCH_CASE("strings: string_char_at(s, i) over two- and three-byte text", charAtWide);
BENCH_CASE("strings: string_char_at(s, i) over a whole text into an instance variable", charAtIntoInstance);
BENCH_CASE("strings: string_char_at(s, i) of an instance variable into an instance variable", charAtOfInstance);
BENCH_CASE("strings: splitting \"0,1,2,...\" with string_pos, string_copy, string_delete", split);
BENCH_CASE("strings: splitting \"0,1,2,...\" with string_pos, string_copy of the rest", splitByCopy);
BENCH_CASE("strings: splitting \"0\u00e9,1\u00e9,2\u00e9,...\" of two-byte characters", splitWide);
BENCH_CASE("strings: deleting the first character until the text is empty", deleteFront);
BENCH_CASE("strings: splitting \"0,1,2,...\" held in an instance variable", splitInstance);
BENCH_CASE("strings: string_length and string_copy(s, 1, 3) of a long text", bigText);
BENCH_CASE("strings: string_replace_all over a text of words", replaceAll);
BENCH_CASE("strings: string_format of numbers", format);
BENCH_CASE("strings: string_upper and string_lower of a text of words", changeCase);
BENCH_CASE("strings: numbers read from a text a byte at a time with string_byte_at", digits);
BENCH_CASE("strings: words cut at spaces by string_char_at and read with real(string_copy)", words);
BENCH_CASE("strings: string_insert of a letter into a growing text", insert);
