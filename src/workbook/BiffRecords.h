#pragma once

// What the two BIFF readers (Excel 2.x-4.0 worksheets, Excel 5/95 and 97+
// workbook streams) read alike: the little-endian fields of the records, RK
// numbers, error codes, byte strings, and the damage that ends a read.

#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace conversor::biff {

// Raised inside a record parser, turned into a WorkbookError naming the file
// by the reader's entry point.
struct Unreadable {
  QString reason;
};

// `reason` is marked for translation (QT_TRANSLATE_NOOP) in the Workbook
// context.
[[noreturn]] inline void damaged(const char* reason) {
  throw Unreadable{QCoreApplication::translate("Workbook", "the file is damaged (%1)")
                       .arg(QCoreApplication::translate("Workbook", reason))};
}

inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(u16(p)) | (static_cast<std::uint32_t>(u16(p + 2)) << 16);
}
inline double f64(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// An RK value: a double cut to its upper 30 bits or a 30-bit integer, either
// possibly scaled by 100.
inline double rkValue(std::uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100.0 : value;
}

// The error value of a BOOLERR record or a formula's cached result, as the
// spreadsheet shows it.
inline QString errorValueText(std::uint8_t code) {
  switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERR%1").arg(code);
  }
}

struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

struct Record {
  std::uint16_t type = 0;
  Bytes body;
};

constexpr std::uint16_t kContinue = 0x003C;

// The records that keep their number from BIFF2 to BIFF8.
namespace records {
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRk = 0x027E;
// The beginning of a BIFF2, BIFF3 and BIFF4 stream.
constexpr std::uint16_t kBof2 = 0x0009;
constexpr std::uint16_t kBof3 = 0x0209;
constexpr std::uint16_t kBof4 = 0x0409;
}  // namespace records

// The records of a stream held in memory. A stream that ends before the
// reader is done is how a truncated file shows; each reader says in its own
// words what has been cut (`endsEarly`, `endsInRecord`: QT_TRANSLATE_NOOP in
// the Workbook context).
class RecordStream {
 public:
  RecordStream(const std::uint8_t* data, std::size_t size, const char* endsEarly, const char* endsInRecord)
      : data_(data), size_(size), endsEarly_(endsEarly), endsInRecord_(endsInRecord) {}

  // False, and nothing moves, past the end of the stream.
  bool seek(std::size_t offset) {
    if (offset > size_) return false;
    pos_ = offset;
    return true;
  }

  Record next() {
    if (pos_ + 4 > size_) damaged(endsEarly_);
    Record r;
    r.type = u16(data_ + pos_);
    const std::size_t length = u16(data_ + pos_ + 2);
    if (pos_ + 4 + length > size_) damaged(endsInRecord_);
    r.body = {data_ + pos_ + 4, length};
    pos_ += 4 + length;
    return r;
  }

  // The bodies of the CONTINUE records that follow, consumed.
  void takeContinues(std::vector<Bytes>& segments) {
    while (pos_ + 4 <= size_ && u16(data_ + pos_) == kContinue) segments.push_back(next().body);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  const char* endsEarly_;
  const char* endsInRecord_;
  std::size_t pos_ = 0;
};

// The bytes of a byte string (8- or 16-bit length, then the bytes in the
// code page) that starts at `offset` of a record body of `size` bytes.
struct ByteString {
  const std::uint8_t* bytes;
  std::size_t length;
};
inline ByteString byteStringAt(const std::uint8_t* body, std::size_t size, std::size_t offset, bool wideLength) {
  const std::size_t header = wideLength ? 2 : 1;
  if (offset + header > size) damaged(QT_TRANSLATE_NOOP("Workbook", "a string runs past the end of its record"));
  const std::size_t length = wideLength ? u16(body + offset) : body[offset];
  if (offset + header + length > size) damaged(QT_TRANSLATE_NOOP("Workbook", "a string runs past the end of its record"));
  return {body + offset + header, length};
}

}  // namespace conversor::biff
