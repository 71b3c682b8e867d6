#pragma once

// Texts as the engine hands them over: bytes in one of Firebird's character
// sets, told by its number (RDB$CHARACTER_SETS.RDB$CHARACTER_SET_ID). With an
// attachment character set other than NONE, the engine transliterates every
// text field (blobs included) into it, so the field's set is the
// attachment's; under NONE each field comes in its column's own set.
// Internal to src/db.

#include <QString>
#include <QStringDecoder>
#include <unordered_map>

namespace conversor::db::detail {

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetIso8859_1 = 21;
constexpr unsigned kCharsetWin1252 = 53;

// The most bytes one character of the set takes: a CHAR field is padded to
// its declared characters times this.
unsigned bytesPerCharacter(unsigned charset);

// Decodes texts; one per connection (decoders keep state, and are reused
// rather than made for every field). NONE and OCTETS carry no meaning and
// read byte for byte (as Latin-1). A set with no known decoder throws
// DatabaseError naming it.
class TextDecoders {
 public:
  QString decode(unsigned charset, const char* bytes, qsizetype length);

 private:
  std::unordered_map<unsigned, QStringDecoder> decoders_;
};

}  // namespace conversor::db::detail
