#pragma once

// The zip packages of .xlsx and .ods workbooks and the small streaming XML
// scanner that reads their parts, shared by the two readers.
//
// The sheet part of a large workbook is megabytes of tiny elements. A general
// XML reader that decodes everything to UTF-16 and builds attribute lists
// spends several times longer on it than the rest of the work together, and
// inflating the whole part into memory first costs as much again in fresh
// pages. The scanner walks the UTF-8 bytes in place through a small buffer
// that is refilled from the zip (or a plain file) as it goes, checks that tags
// nest, and decodes only the texts that are kept.
//
// Everything here is defined in the classes, so that the scanner's hot paths
// inline into each reader.

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/FileName.h"
#include "workbook/Gsf.h"
#include "workbook/InflateLimit.h"

namespace conversor::xml {
// The reason the workbook cannot be read; the reader adds the path of the file.
struct PackageFailure {
  QString reason;
};

inline QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

inline void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The longest text a cell holds in the spreadsheet programs, in UTF-16
// units. A longer one comes from a damaged or hostile file: refused, not cut.
inline constexpr qsizetype kMaxCellText = 32767;
// A UTF-8 text of more bytes than this holds more than kMaxCellText units
// whatever its characters (at most three bytes make one unit).
inline constexpr std::size_t kMaxCellTextBytes = 3 * kMaxCellText;
// Written raw (entities not decoded), such a text takes at most this many
// bytes: a character reference is at most 13 bytes for one character.
inline constexpr std::size_t kMaxCellTextRaw = 13 * kMaxCellText;

// One part of the package as it comes out of the zip, a chunk at a time.
// A UTF-16 part (which the package format allows) is converted to the UTF-8
// that the scanner reads as it goes, never whole: its declared size can be
// anything.
class PartStream {
 public:
  PartStream(gsf::Ptr<GsfInput> input, std::string name) : input_(std::move(input)), name_(std::move(name)) {
    remaining_ = gsf_input_size(input_.get());
    if (remaining_ < 0) remaining_ = 0;
    size_ = remaining_;
    char head[2];
    const std::size_t got = readRaw(head, 2);
    if (got == 2 && head[0] == '\xFF' && head[1] == '\xFE') {
      wide_ = Wide::Little;
    } else if (got == 2 && head[0] == '\xFE' && head[1] == '\xFF') {
      wide_ = Wide::Big;
    } else {
      // Byte by byte: GCC 12 takes a two-byte assign for an overlapping copy.
      // Without a byte order mark, "<" followed or preceded by a zero byte
      // is UTF-16 too, as XML finds its encoding.
      if (got == 2 && head[0] == '<' && head[1] == '\0') wide_ = Wide::Little;
      else if (got == 2 && head[0] == '\0' && head[1] == '<') wide_ = Wide::Big;
      for (std::size_t i = 0; i < got; ++i) (wide_ == Wide::No ? pending_ : units_).push_back(head[i]);
    }
  }

  const std::string& name() const { return name_; }
  // The part's size inflated, as the zip declares it.
  long long size() const { return size_; }

  // Up to `max` bytes into `dest`; 0 at the end of the part.
  std::size_t read(char* dest, std::size_t max) {
    for (;;) {
      if (pendingPos_ < pending_.size()) {
        const std::size_t n = std::min(max, pending_.size() - pendingPos_);
        std::memcpy(dest, pending_.data() + pendingPos_, n);
        pendingPos_ += n;
        return n;
      }
      if (wide_ == Wide::No) return readRaw(dest, max);
      if (!convertChunk()) return 0;
    }
  }

 private:
  enum class Wide { No, Little, Big };
  static constexpr std::size_t kWideChunk = 64 * 1024;

  // The next chunk of a UTF-16 part into pending_ as UTF-8; false at the
  // end. A unit cut at the chunk's end waits for the next chunk; a lone
  // surrogate becomes U+FFFD, as a whole conversion made it.
  bool convertChunk() {
    pending_.clear();
    pendingPos_ = 0;
    const std::size_t carried = units_.size();
    units_.resize(kWideChunk);
    const std::size_t total = carried + readRaw(units_.data() + carried, kWideChunk - carried);
    const bool last = remaining_ == 0;
    const auto unit = [&](std::size_t at) {
      const auto b0 = static_cast<unsigned char>(units_[at]);
      const auto b1 = static_cast<unsigned char>(units_[at + 1]);
      return static_cast<char32_t>(wide_ == Wide::Little ? (b0 | b1 << 8) : (b1 | b0 << 8));
    };
    std::size_t i = 0;
    while (i + 1 < total) {
      const char32_t u = unit(i);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 3 >= total && !last) break;
        const char32_t low = i + 3 < total ? unit(i + 2) : 0;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          appendUtf8(pending_, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          i += 4;
          continue;
        }
        appendUtf8(pending_, 0xFFFD);
      } else {
        appendUtf8(pending_, u >= 0xDC00 && u <= 0xDFFF ? char32_t{0xFFFD} : u);
      }
      i += 2;
    }
    // An odd byte at the very end is not a character.
    const std::size_t left = last ? 0 : total - i;
    std::memmove(units_.data(), units_.data() + i, left);
    units_.resize(left);
    return !pending_.empty() || (!last && total > 0);
  }

  std::size_t readRaw(char* dest, std::size_t max) {
    const std::size_t n = static_cast<std::size_t>(std::min<gsf_off_t>(remaining_, static_cast<gsf_off_t>(max)));
    if (n == 0) return 0;
    if (!gsf_input_read(input_.get(), n, reinterpret_cast<guint8*>(dest)))
      throw PackageFailure{
          QCoreApplication::translate("Workbook", "the part %1 is damaged (its data cannot be inflated)")
              .arg(qstr(name_))};
    remaining_ -= static_cast<gsf_off_t>(n);
    return n;
  }

  gsf::Ptr<GsfInput> input_;
  std::string name_;
  gsf_off_t remaining_ = 0;
  long long size_ = 0;
  Wide wide_ = Wide::No;
  std::string pending_;  // bytes read ahead, or a chunk converted from UTF-16
  std::size_t pendingPos_ = 0;
  std::string units_;  // UTF-16 bytes of a unit not yet whole
};

// The zip package of the workbook. libgsf tells of a damaged zip entry on the
// terminal (g_printerr and g_warning) as well as by its return value; its
// words are kept instead, for the reader's own message, and the terminal
// stays clean.
class Package {
 public:
  explicit Package(const QString& path) {
    gsf::initialise();
    gsf::ErrorHolder error;
    const QByteArray local = localFileName(path);
    gsf::Ptr<GsfInput> input(gsf_input_stdio_new(local.constData(), error.out()));
    if (!input) throw PackageFailure{error.message("the file cannot be read")};
    fileSize_ = gsf_input_size(input.get());
    gsf::ErrorHolder zipError;
    zip_.reset(gsf_infile_zip_new(input.get(), zipError.out()));
    if (!zip_)
      throw PackageFailure{
          QCoreApplication::translate("Workbook", "not a readable zip package (%1)").arg(zipError.message("damaged"))};
  }

  // The part, or null when the package has no part of that name.
  std::unique_ptr<PartStream> open(const std::string& name) const {
    gsf::clearNote();
    gsf::Ptr<GsfInput> part = find(name);
    if (!part) {
      // A part that libgsf found but could not open is damaged, not missing.
      if (!gsf::note().empty())
        throw PackageFailure{QCoreApplication::translate("Workbook", "the part %1 is damaged (%2)")
                                 .arg(qstr(name), QString::fromStdString(gsf::note()))};
      return nullptr;
    }
    // The size the zip declares is all that is ever read of the part.
    const long long inflated = gsf_input_size(part.get());
    const InflateLimit& limit = inflateLimit();
    if (inflated > limit.floor && inflated / limit.ratio > fileSize_)
      throw PackageFailure{
          QCoreApplication::translate("Workbook",
                                      "the part %1 inflates to %2 MiB, more than %3 times the size of the whole file, "
                                      "which no true sheet does")
              .arg(qstr(name))
              .arg(inflated >> 20)
              .arg(limit.ratio)};
    return std::make_unique<PartStream>(std::move(part), name);
  }

  // Whether the package holds a part of that name, read or not.
  bool contains(const std::string& name) const { return find(name) != nullptr; }

  std::unique_ptr<PartStream> require(const std::string& name) const {
    std::unique_ptr<PartStream> part = open(name);
    if (!part) throw PackageFailure{QCoreApplication::translate("Workbook", "the part %1 is missing").arg(qstr(name))};
    return part;
  }

 private:
  // Part names are case-insensitive in the package format, and a few writers
  // do not keep the case that the relationships give.
  gsf::Ptr<GsfInput> find(const std::string& name) const {
    // Each folder on the way stays referenced until the part is found.
    std::vector<gsf::Ptr<GsfInput>> folders;
    GsfInfile* dir = zip_.get();
    gsf::Ptr<GsfInput> node;
    std::size_t start = 0;
    while (start <= name.size()) {
      std::size_t slash = name.find('/', start);
      if (slash == std::string::npos) slash = name.size();
      const std::string segment = name.substr(start, slash - start);
      start = slash + 1;
      if (segment.empty()) continue;
      if (!dir) return {};
      GsfInput* child = gsf_infile_child_by_name(dir, segment.c_str());
      if (!child) {
        const int n = gsf_infile_num_children(dir);
        for (int i = 0; i < n && !child; ++i) {
          const char* childName = gsf_infile_name_by_index(dir, i);
          if (childName && g_ascii_strcasecmp(childName, segment.c_str()) == 0)
            child = gsf_infile_child_by_index(dir, i);
        }
      }
      if (!child) return {};
      if (node) folders.push_back(std::move(node));
      node.reset(child);
      // A file of the zip answers -1 children; a folder 0 or more.
      dir = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0 ? GSF_INFILE(child) : nullptr;
    }
    if (dir) return {};  // a folder is not a part
    return node;
  }

  gsf::Ptr<GsfInfile> zip_;
  long long fileSize_ = 0;
};

// --- the XML scanner ------------------------------------------------------

struct XmlFailure {
  QString reason;
  long long line;
};

struct Attribute {
  std::string_view name;       // local name, without a prefix
  std::string_view raw;        // as written, entities not decoded
  std::string_view qualified;  // with its prefix
};

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A name or value compared with a literal: with the length known at compile
// time the comparison is a few instructions, not a library call. The sheet
// part makes millions of these.
template <std::size_t N>
inline bool is(std::string_view s, const char (&literal)[N]) {
  return s.size() == N - 1 && std::memcmp(s.data(), literal, N - 1) == 0;
}

// Bytes that end a name in a tag.
struct NameEnds {
  bool table[256] = {};
  constexpr NameEnds() {
    for (unsigned char c : {' ', '\t', '\n', '\r', '>', '/', '='}) table[c] = true;
  }
};
inline constexpr NameEnds kNameEnds;

inline std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}


// A pull scanner over one part. It knows elements, attributes, text, CDATA,
// comments, processing instructions and the predefined and numeric entities;
// a document type is skipped and its entities are never expanded.
//
// Names, attributes and texts are views into the scanner's buffer: they stay
// valid only until the next call of next().
class XmlScanner {
 public:
  enum Token { StartElement, EndElement, Text, EndOfDocument };

  explicit XmlScanner(PartStream& stream) : stream_(stream), capacity_(kInitialCapacity) {
    buffer_ = std::make_unique<char[]>(capacity_);
    p_ = end_ = buffer_.get();
    refill();
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
  }

  Token next() {
    if (selfClosing_) {
      // name_ still points at the tag just read: the buffer has not moved.
      selfClosing_ = false;
      popOpen();
      return EndElement;
    }
    for (;;) {
      if (!exhausted_ && end_ - p_ < kMargin) refill();
      const char* start = p_;
      try {
        Token token;
        if (scanToken(token)) return token;
      } catch (const Starved&) {
        // The token runs past the bytes at hand: read on and scan it again,
        // in a larger buffer when it fills the whole of this one.
        p_ = start;
        attributes_.clear();
        if (p_ == buffer_.get() && end_ == buffer_.get() + capacity_) grow();
        refill();
      }
    }
  }

  // Local name of the element just started or ended.
  std::string_view name() const { return name_; }
  int depth() const { return static_cast<int>(open_.size()); }

  template <std::size_t N>
  std::string_view attribute(const char (&local)[N]) const {
    for (const Attribute& a : attributes_)
      if (is(a.name, local)) return a.raw;
    return {};
  }
  template <std::size_t N>
  bool hasAttribute(const char (&local)[N]) const {
    for (const Attribute& a : attributes_)
      if (is(a.name, local)) return true;
    return false;
  }
  const std::vector<Attribute>& attributes() const { return attributes_; }

  // The current text token, as written (entities not decoded unless CDATA).
  std::string_view rawText() const { return text_; }
  bool isCdata() const { return cdata_; }

  // The common <v>1234.5</v> and <t>text</t> in one step: when the bytes at
  // hand are exactly <NAME>text</NAME> (no prefix, attribute, child, comment
  // or CDATA), takes the element whole and gives its text as written. Else
  // takes nothing, and next() reads the element token by token.
  template <std::size_t N>
  bool takeSimpleElement(const char (&name)[N], std::string_view& raw) {
    constexpr std::size_t n = N - 1;
    if (selfClosing_) return false;
    const char* q = p_;
    if (static_cast<std::size_t>(end_ - q) < 2 * n + 5 || q[0] != '<' || std::memcmp(q + 1, name, n) != 0 ||
        q[n + 1] != '>')
      return false;
    const char* start = q + n + 2;
    const char* lt = start;
    while (lt < end_ && *lt != '<') ++lt;
    if (static_cast<std::size_t>(end_ - lt) < n + 3 || lt[1] != '/' || std::memcmp(lt + 2, name, n) != 0 ||
        lt[n + 2] != '>')
      return false;
    raw = std::string_view(start, static_cast<std::size_t>(lt - start));
    p_ = lt + n + 3;
    return true;
  }

  // Skips the rest of the element just started.
  void skipElement() {
    const int target = depth() - 1;
    while (depth() > target) {
      if (next() == EndOfDocument) return;
    }
  }

  // The current text token appended to `out`, decoded.
  void appendText(std::string& out) const {
    if (cdata_)
      out.append(text_);
    else
      decode(text_, out, false);
  }

  [[noreturn]] void fail(const QString& reason) const {
    const long long line = lines_ + countLines(buffer_.get(), p_) + 1;
    throw XmlFailure{reason, line};
  }

  void decode(std::string_view raw, std::string& out, bool attribute) const {
    bool plain = true;
    for (char c : raw) {
      if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
        plain = false;
        break;
      }
    }
    if (plain) {
      out.append(raw);
      return;
    }
    std::size_t i = 0;
    while (i < raw.size()) {
      const char c = raw[i];
      if (c == '&') {
        const std::size_t semi = raw.find(';', i);
        if (semi == std::string_view::npos || semi - i > 12)
          fail(QCoreApplication::translate("Workbook", "an entity is not closed"));
        const std::string_view entity = raw.substr(i + 1, semi - i - 1);
        if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "amp") out += '&';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
          const bool hex = entity[1] == 'x' || entity[1] == 'X';
          const char* first = entity.data() + (hex ? 2 : 1);
          const char* last = entity.data() + entity.size();
          unsigned long code = 0;
          const auto [end, ec] = std::from_chars(first, last, code, hex ? 16 : 10);
          if (ec != std::errc() || end != last || first == last || code == 0 || code > 0x10FFFF ||
              (code >= 0xD800 && code <= 0xDFFF))
            fail(
                QCoreApplication::translate("Workbook", "the character reference &%1; is not valid").arg(qstr(entity)));
          appendUtf8(out, static_cast<char32_t>(code));
        } else {
          fail(QCoreApplication::translate("Workbook", "the entity &%1; is not known").arg(qstr(entity)));
        }
        i = semi + 1;
      } else if (c == '\r') {
        // Line ends reach the reader as a single line feed, as XML requires.
        out += attribute ? ' ' : '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        ++i;
      } else if (attribute && (c == '\n' || c == '\t')) {
        out += ' ';
        ++i;
      } else {
        const std::size_t next = raw.find_first_of(attribute ? "&\r\n\t" : "&\r", i);
        const std::size_t stop = next == std::string_view::npos ? raw.size() : next;
        out.append(raw.substr(i, stop - i));
        i = stop;
      }
    }
  }

 private:
  struct Starved {};

  static constexpr std::size_t kInitialCapacity = 256 * 1024;
  static constexpr std::ptrdiff_t kMargin = 16 * 1024;
  // One token (a tag with its attributes, a text, a comment) must fit the
  // buffer whole; a spreadsheet's are far smaller than this.
  static constexpr std::size_t kMaxCapacity = std::size_t{64} << 20;
  // Spreadsheet parts nest a few tens of levels deep at most.
  static constexpr std::size_t kMaxDepth = 1000;

  // Most writers put a whole part on one or two lines: look for the line ends
  // rather than step through every byte.
  static long long countLines(const char* from, const char* to) {
    long long lines = 0;
    while (from < to) {
      from = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)));
      if (!from) break;
      ++lines;
      ++from;
    }
    return lines;
  }

  // Keeps the bytes from p_ on, moved to the front, and reads on behind them.
  void refill() {
    char* base = buffer_.get();
    lines_ += countLines(base, p_);
    const std::size_t kept = static_cast<std::size_t>(end_ - p_);
    if (p_ != base) std::memmove(base, p_, kept);
    p_ = base;
    end_ = base + kept;
    while (!exhausted_ && end_ < base + capacity_) {
      char* dest = base + (end_ - base);
      const std::size_t got = stream_.read(dest, capacity_ - static_cast<std::size_t>(dest - base));
      if (got == 0) exhausted_ = true;
      end_ += got;
    }
  }

  void grow() {
    if (capacity_ >= kMaxCapacity)
      fail(QCoreApplication::translate("Workbook", "a single element or text is larger than %1 MiB")
               .arg(kMaxCapacity >> 20));
    auto larger = std::make_unique<char[]>(capacity_ * 2);
    const std::size_t used = static_cast<std::size_t>(end_ - buffer_.get());
    std::memcpy(larger.get(), buffer_.get(), used);
    p_ = larger.get() + (p_ - buffer_.get());
    end_ = larger.get() + used;
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }

  // The end of the bytes at hand in the middle of a token: read on, or, at
  // the end of the part, the document is cut short.
  [[noreturn]] void starved(const char* what) {
    if (!exhausted_) throw Starved{};
    fail(QCoreApplication::translate("Workbook", "the document ends inside %1").arg(QLatin1StringView(what)));
  }

  // One token; false for one that is skipped (comment, declaration).
  bool scanToken(Token& token) {
    if (p_ >= end_) {
      if (!exhausted_) throw Starved{};
      if (!open_.empty())
        fail(QCoreApplication::translate("Workbook", "the document ends inside <%1>").arg(qstr(topOpen())));
      token = EndOfDocument;
      return true;
    }
    if (*p_ != '<') {
      const char* start = p_;
      const char* lt = static_cast<const char*>(std::memchr(p_, '<', static_cast<std::size_t>(end_ - p_)));
      if (!lt) {
        if (!exhausted_) throw Starved{};
        lt = end_;
      }
      p_ = lt;
      text_ = std::string_view(start, static_cast<std::size_t>(p_ - start));
      cdata_ = false;
      token = Text;
      return true;
    }
    if (end_ - p_ < 2) starved("a tag");
    const char second = p_[1];
    if (second == '/') {
      token = endTag();
      return true;
    }
    if (second == '?') {
      skipPast("?>", 2, "a processing instruction");
      return false;
    }
    if (second == '!') {
      if (startsWith("<!--")) {
        skipPast("-->", 4, "a comment");
        return false;
      }
      if (startsWith("<![CDATA[")) {
        const char* start = p_ + 9;
        skipPast("]]>", 9, "a CDATA section");
        text_ = std::string_view(start, static_cast<std::size_t>(p_ - 3 - start));
        cdata_ = true;
        token = Text;
        return true;
      }
      if (end_ - p_ < 9) starved("a declaration");
      skipDeclaration();
      return false;
    }
    token = startTag();
    return true;
  }

  bool startsWith(const char* s) const {
    const std::size_t n = std::strlen(s);
    return static_cast<std::size_t>(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
  }

  void skipPast(std::string_view terminator, std::size_t from, const char* what) {
    if (static_cast<std::size_t>(end_ - p_) < from) starved(what);
    const std::string_view rest(p_ + from, static_cast<std::size_t>(end_ - p_) - from);
    const std::size_t at = rest.find(terminator);
    if (at == std::string_view::npos) starved(what);
    p_ = rest.data() + at + terminator.size();
  }

  void skipDeclaration() {
    int brackets = 0;
    for (const char* q = p_ + 2; q < end_; ++q) {
      if (*q == '[') ++brackets;
      else if (*q == ']') --brackets;
      else if (*q == '>' && brackets <= 0) {
        p_ = q + 1;
        return;
      }
    }
    starved("a declaration");
  }

  std::string_view scanName() {
    const char* start = p_;
    while (p_ < end_ && !kNameEnds.table[static_cast<unsigned char>(*p_)]) ++p_;
    if (p_ == end_) starved("a tag");
    if (p_ == start) fail(QCoreApplication::translate("Workbook", "a tag has no name"));
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  }

  void skipSpaces() {
    while (p_ < end_ && isSpace(*p_)) ++p_;
    if (p_ == end_) starved("a tag");
  }

  Token startTag() {
    ++p_;
    const std::string_view qualified = scanName();
    attributes_.clear();
    bool empty = false;
    for (;;) {
      skipSpaces();
      if (*p_ == '>') {
        ++p_;
        break;
      }
      if (*p_ == '/') {
        if (p_ + 1 >= end_) starved("a tag");
        if (p_[1] != '>') fail(QCoreApplication::translate("Workbook", "a malformed tag <%1>").arg(qstr(qualified)));
        p_ += 2;
        empty = true;
        break;
      }
      const std::string_view attrName = scanName();
      skipSpaces();
      if (*p_ != '=')
        fail(QCoreApplication::translate("Workbook", "an attribute without a value in <%1>").arg(qstr(qualified)));
      ++p_;
      skipSpaces();
      if (*p_ != '"' && *p_ != '\'')
        fail(QCoreApplication::translate("Workbook", "an unquoted attribute in <%1>").arg(qstr(qualified)));
      const char quote = *p_++;
      const char* close = p_;
      while (close < end_ && *close != quote) ++close;
      if (close == end_) starved("a tag");
      attributes_.push_back({localName(attrName), std::string_view(p_, static_cast<std::size_t>(close - p_)), attrName});
      p_ = close + 1;
    }
    // Only now, with the whole tag read, does the element open: a tag read
    // again after a refill must not open it twice.
    selfClosing_ = empty;
    pushOpen(qualified);
    name_ = localName(qualified);
    return StartElement;
  }

  Token endTag() {
    p_ += 2;
    const std::string_view qualified = scanName();
    skipSpaces();
    if (*p_ != '>') fail(QCoreApplication::translate("Workbook", "a malformed end tag </%1>").arg(qstr(qualified)));
    ++p_;
    if (open_.empty() || topOpen() != qualified)
      fail(QCoreApplication::translate("Workbook", "</%1> does not close the open element").arg(qstr(qualified)));
    popOpen();
    name_ = localName(qualified);
    return EndElement;
  }

  // The open elements' names live in a string of their own, since the buffer
  // moves under them.
  void pushOpen(std::string_view qualified) {
    if (open_.size() >= kMaxDepth)
      fail(QCoreApplication::translate("Workbook", "the elements nest deeper than %1 levels").arg(kMaxDepth));
    open_.push_back(names_.size());
    names_.append(qualified);
  }
  std::string_view topOpen() const {
    const std::size_t at = open_.back();
    return std::string_view(names_).substr(at);
  }
  void popOpen() {
    names_.resize(open_.back());
    open_.pop_back();
  }

  PartStream& stream_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  bool exhausted_ = false;
  long long lines_ = 0;  // line ends in the bytes already dropped from the buffer
  std::string names_;
  std::vector<std::size_t> open_;
  std::vector<Attribute> attributes_;
  std::string_view name_;
  std::string_view text_;
  bool cdata_ = false;
  bool selfClosing_ = false;
};
// Runs `body` on a scanner over the part, turning a scanner failure into a
// reason that names the part and the line.
template <class Body>
void scan(PartStream& part, Body body) {
  try {
    XmlScanner scanner(part);
    body(scanner);
  } catch (const XmlFailure& failure) {
    throw PackageFailure{QCoreApplication::translate("Workbook", "the part %1 is damaged at line %2: %3")
                             .arg(qstr(part.name()))
                             .arg(failure.line)
                             .arg(failure.reason)};
  }
}

inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

inline bool parseNumber(std::string_view raw, double& value) {
  std::string_view s = trimmed(raw);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars takes "inf" and "nan", which no spreadsheet stores.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

inline bool parseInt(std::string_view raw, long long& value) {
  const std::string_view s = trimmed(raw);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}


}  // namespace conversor::xml
