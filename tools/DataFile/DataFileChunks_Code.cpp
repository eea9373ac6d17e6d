// EXTN, SCPT, CODE, VARI, FUNC and STRG, and the occurrence chains of VARI and FUNC.
#include <cstring>
#include <set>

#include "engine/scramble/Scramble.h"
#include "tools/DataFile/DataFileWriter_Internal.h"

namespace R = DataFileRecords;

namespace {

// The argument types follow the record as plain int32 values, and argumentCount is the only sign
// of where they end. A function without arguments is just the record.
void writeExtensionFunction(DataFileWriter& w, const ExtensionFunctionDesc& f) {
  R::ExtensionFunction rec{};
  rec.id = f.id;
  rec.callKind = f.callKind;
  rec.returnType = f.returnType;
  rec.argumentCount = static_cast<uint32_t>(f.argumentTypes.size());
  size_t at = w.out.Put(rec);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionFunction, nameText), f.name);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionFunction, externalNameText), f.externalName);
  for (int32_t type : f.argumentTypes) w.out.I32(type);
}

void writeExtensionFile(DataFileWriter& w, const ExtensionFileDesc& file) {
  R::ExtensionFile rec{};
  rec.kind = file.kind;
  rec.functionCount = static_cast<uint32_t>(file.functions.size());
  size_t at = w.out.Put(rec);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionFile, fileNameText), file.fileName);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionFile, finalFunctionText), file.finalFunction);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionFile, initFunctionText), file.initFunction);
  // References to the functions come right after the record, whose functionCount gives their
  // number. Each function then needs its own label because its length varies with its arguments.
  std::vector<DataFileLabel> labels = DataFile_WriteRefs(w.out, file.functions.size());
  for (size_t i = 0; i < file.functions.size(); ++i) {
    w.out.Place(labels[i]);
    writeExtensionFunction(w, file.functions[i]);
  }
}

// Writes one extension as a tree: the package record, references to its files, and each file with
// its functions nested inside it. The records hold the counts, so these must be taken from the
// same lists that the loops walk.
void writePackage(DataFileWriter& w, const ExtensionDesc& p) {
  R::ExtensionPackage rec{};
  rec.fileCount = static_cast<uint32_t>(p.files.size());
  size_t at = w.out.Put(rec);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionPackage, folderText), p.folder);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionPackage, nameText), p.name);
  w.out.OptionalStringRefAt(at + offsetof(R::ExtensionPackage, thirdText), p.third);
  std::vector<DataFileLabel> labels = DataFile_WriteRefs(w.out, p.files.size());
  for (size_t i = 0; i < p.files.size(); ++i) {
    w.out.Place(labels[i]);
    writeExtensionFile(w, p.files[i]);
  }
}

// Checks every occurrence of the references: inside its code entry, on a word boundary, used once.
bool checkOccurrences(DataFileWriter& w, const std::vector<ReferenceDesc>& refs, const char* chunk,
                      std::set<std::pair<int32_t, uint32_t>>& seen) {
  for (const ReferenceDesc& ref : refs) {
    for (const OccurrenceDesc& o : ref.occurrences) {
      std::string where = std::string(chunk) + " " + ref.name + ": the occurrence at code " +
                          std::to_string(o.code) + " offset " + std::to_string(o.offset);
      // This range check must come first, since the next one uses the code number as an index.
      if (o.code < 0 || static_cast<size_t>(o.code) >= w.game.codeEntries.size())
        return w.Fail(where + " names no code entry");
      // An occurrence is an instruction word and the operand word after it, so 8 bytes must fit.
      // In an entry of 3 words, offset 4 passes (4 + 8 = 12) and offset 8 fails. The sum is done
      // in 64 bits so that a huge offset cannot wrap round and pass.
      if (o.offset % 4 != 0 || uint64_t{o.offset} + 8 > w.game.codeEntries[o.code].words.size() * 4)
        return w.Fail(where + " is not an instruction with an operand inside the code entry");
      // Linking overwrites the operand word, so an instruction can belong to one chain only. The
      // set is the caller's, which lets a clash between a variable and a function show up as well.
      if (!seen.insert({o.code, o.offset}).second) return w.Fail(where + " is listed twice");
    }
  }
  return true;
}

// Writes the records with firstAddress still 0 and notes each one's position. The positions are
// appended in the order of refs, and DataFile_LinkReferences pairs the two lists by index.
bool writeReferences(DataFileWriter& w, const char* tag, const std::vector<ReferenceDesc>& refs,
                     std::vector<size_t>* records) {
  size_t chunk = w.out.BeginChunk(tag);
  for (const ReferenceDesc& ref : refs) {
    R::Reference rec{};
    rec.occurrences = static_cast<uint32_t>(ref.occurrences.size());
    size_t at = w.out.Put(rec);
    w.out.StringRefAt(at + offsetof(R::Reference, nameText), ref.name);
    records->push_back(at);
  }
  w.out.EndChunk(chunk);
  return true;
}

// Links the occurrences of one record: each operand word holds the distance to the next occurrence.
bool linkChain(DataFileWriter& w, size_t record, const ReferenceDesc& ref, bool variable) {
  std::vector<int64_t> addresses;
  // Addresses are positions in the output, not offsets within an entry, so the chain can run from
  // one code entry into another. The bytecode labels must have been placed by now.
  for (const OccurrenceDesc& o : ref.occurrences)
    addresses.push_back(static_cast<int64_t>(w.out.LabelPos(w.codeBytecode[o.code]) + o.offset));
  w.out.SetU32(record + offsetof(R::Reference, firstAddress),
               addresses.empty() ? 0 : static_cast<uint32_t>(addresses[0]));
  // The chain follows the listed order, so a distance can be negative. For addresses 1000, 1040
  // and 1020, the record gets 1000 and the operands at 1004, 1044 and 1024 get 40, -20 and 0. The
  // last one holds 0, as no occurrence follows.
  for (size_t k = 0; k < addresses.size(); ++k) {
    int64_t distance = k + 1 < addresses.size() ? addresses[k + 1] - addresses[k] : 0;
    size_t operand = static_cast<size_t>(addresses[k]) + 4;
    if (variable) {
      // The link is a signed 29-bit number, which reaches from -2^28 to 2^28 - 1.
      if (distance < -(int64_t{1} << 28) || distance >= (int64_t{1} << 28))
        return w.Fail("VARI " + ref.name + ": two occurrences lie too far apart for a 29-bit link");
      uint32_t word = w.out.GetU32(operand);
      // The top three bits of a variable's operand come from the code entry and must survive; only
      // the low 29 carry the link. A distance of -20 is stored there as 0x1FFFFFEC. A function's
      // operand has no such bits to keep and is replaced whole.
      w.out.SetU32(operand, (word & 0xE0000000u) | (static_cast<uint32_t>(distance) & 0x1FFFFFFFu));
    } else {
      w.out.SetU32(operand, static_cast<uint32_t>(distance));
    }
  }
  return true;
}

// The older stream form of a script's text, referred to from the field at `at`: {u32 byte count c, c
// bytes}, the bytes being the text as a stream string (an int32 count and the text) stored through the
// script streams' permutation.
void writeScriptStream(DataFileWriter& w, size_t at, const std::string& text) {
  std::vector<uint8_t> bytes(4 + text.size());
  // The inner count is permuted along with the text, while the outer one is written plain. The
  // text "abc" gives 7 permuted bytes after a plain count of 7.
  uint32_t count = static_cast<uint32_t>(text.size());
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 4, text.data(), text.size());
  uint8_t table[256];
  Stream_MakeEncodeTable(kScriptStreamSeed, table);
  Stream_MapBytes(bytes.data(), bytes.size(), table);
  DataFileLabel block = w.out.NewLabel();
  w.out.RefAt(at, block);
  w.out.Place(block);
  w.out.U32(static_cast<uint32_t>(bytes.size()));
  w.out.Bytes(bytes.data(), bytes.size());
  w.out.Align4();
}

}  // namespace

bool DataFile_WriteEXTN(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("EXTN");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.extensions);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    w.out.Place(labels[i]);
    writePackage(w, *w.game.extensions[i]);
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteSCPT(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("SCPT");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.scripts);
  // Scripts take the stream form only when the code is kept as text and the header tag is not
  // GEN8. Otherwise the shared code field writer handles them.
  bool streams = w.game.codeMode == CodeMode::Text && w.game.header.tag != "GEN8";
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    w.out.Place(labels[i]);
    size_t at = w.out.Put(R::Script{});
    w.out.StringRefAt(at + offsetof(R::Script, nameText), w.game.scripts[i]->name);
    if (!streams)
      DataFile_CodeFieldAt(w, at + offsetof(R::Script, code), w.game.scripts[i]->code);
    else if (!w.game.scripts[i]->code.text.empty())
      writeScriptStream(w, at + offsetof(R::Script, code), w.game.scripts[i]->code.text);
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteCODE(DataFileWriter& w) {
  const std::vector<CodeEntryDesc>& entries = w.game.codeEntries;
  size_t chunk = w.out.BeginChunk("CODE");
  // Without code entries the chunk gets no payload at all, not even a list.
  if (!entries.empty()) {
    std::vector<DataFileLabel> labels = DataFile_WriteLabels(w.out, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      w.out.Place(labels[i]);
      R::CodeEntry rec{};
      rec.length = static_cast<uint32_t>(entries[i].words.size() * 4);
      size_t at = w.out.Put(rec);
      w.out.StringRefAt(at + offsetof(R::CodeEntry, nameText), entries[i].name);
      // One label per entry, in entry order, marks the first bytecode byte after the record.
      // linkChain looks them up by code number to turn an occurrence into an address.
      w.codeBytecode.push_back(w.out.NewLabel());
      w.out.Place(w.codeBytecode.back());
      w.out.Bytes(entries[i].words.data(), entries[i].words.size() * 4);
    }
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteVARI(DataFileWriter& w) {
  std::set<std::pair<int32_t, uint32_t>> seen;
  // Both lists are checked here against one set, before either chunk is begun. DataFile_WriteFUNC
  // does no checking of its own, so it relies on this having succeeded.
  if (!checkOccurrences(w, w.game.variables, "VARI", seen) || !checkOccurrences(w, w.game.functions, "FUNC", seen))
    return false;
  return writeReferences(w, "VARI", w.game.variables, &w.variableRecords);
}

bool DataFile_WriteFUNC(DataFileWriter& w) { return writeReferences(w, "FUNC", w.game.functions, &w.functionRecords); }

// Writes the strings that the other writers have referred to so far. The count is read once, so a
// string first used after this point would get no entry.
bool DataFile_WriteSTRG(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("STRG");
  size_t count = w.out.Strings().size();
  w.out.U32(static_cast<uint32_t>(count));
  for (uint32_t i = 0; i < count; ++i) w.out.Ref(w.out.StringEntryLabel(i));
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& s = w.out.Strings()[i];
    w.out.Place(w.out.StringEntryLabel(i));
    w.out.U32(static_cast<uint32_t>(s.size()));
    // Each string has two labels: one at its length word and one at its first character, 4 bytes
    // later. The length leaves out the closing zero, so "abc" has length 3 and takes 8 bytes.
    w.out.Place(w.out.StringTextLabel(i));
    w.out.Bytes(s.data(), s.size());
    w.out.Zeros(1);
    w.out.Align4();
  }
  w.out.EndChunk(chunk);
  return true;
}

// Must run after the code, variable and function chunks are written, because it reads label
// positions and patches words already in the output. It returns false only when two occurrences of
// a variable are too far apart.
bool DataFile_LinkReferences(DataFileWriter& w) {
  for (size_t i = 0; i < w.variableRecords.size(); ++i) {
    if (!linkChain(w, w.variableRecords[i], w.game.variables[i], true)) return false;
  }
  for (size_t i = 0; i < w.functionRecords.size(); ++i) {
    if (!linkChain(w, w.functionRecords[i], w.game.functions[i], false)) return false;
  }
  return true;
}
