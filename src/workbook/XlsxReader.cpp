// The .xlsx reader: the zip package through libgsf, its XML parts through a
// small streaming scanner of our own.
//
// The sheet part of a large workbook is megabytes of tiny elements. A general
// XML reader that decodes everything to UTF-16 and builds attribute lists
// spends several times longer on it than the rest of the work together, and
// inflating the whole part into memory first costs as much again in fresh
// pages. The scanner walks the UTF-8 bytes in place through a small buffer
// that is refilled from the zip as it goes, checks that tags nest, and decodes
// only the texts that are kept.

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/Gsf.h"
#include "workbook/NumberFormat.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"

namespace conversor {

namespace {


// The reason the workbook cannot be read; the reader adds the path of the file.
struct PackageFailure {
  QString reason;
};

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A UTF-16 part is converted whole; larger than this it is not a spreadsheet
// part but a damaged or hostile size field.
constexpr gsf_off_t kMaxConvertedPart = gsf_off_t{256} << 20;

// One part of the package as it comes out of the zip, a chunk at a time.
class PartStream {
 public:
  PartStream(gsf::Ptr<GsfInput> input, std::string name) : input_(std::move(input)), name_(std::move(name)) {
    remaining_ = gsf_input_size(input_.get());
    if (remaining_ < 0) remaining_ = 0;
    size_ = remaining_;
    // The package format allows UTF-16 parts; the scanner reads UTF-8.
    char head[2];
    const std::size_t got = readRaw(head, 2);
    const bool little = got == 2 && head[0] == '\xFF' && head[1] == '\xFE';
    const bool big = got == 2 && head[0] == '\xFE' && head[1] == '\xFF';
    if (!little && !big) {
      // Byte by byte: GCC 12 takes a two-byte assign for an overlapping copy.
      pending_.clear();
      for (std::size_t i = 0; i < got; ++i) pending_.push_back(head[i]);
      return;
    }
    if (remaining_ > kMaxConvertedPart) throw PackageFailure{QStringLiteral("the part %1 is too large").arg(qstr(name_))};
    std::string bytes(static_cast<std::size_t>(remaining_), '\0');
    bytes.resize(readRaw(bytes.data(), bytes.size()));
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
      const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
      const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
      units[i] = static_cast<char16_t>(little ? (b0 | b1 << 8) : (b1 | b0 << 8));
    }
    pending_ = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
  }

  const std::string& name() const { return name_; }
  // The part's size inflated, as the zip declares it.
  long long size() const { return size_; }

  // Up to `max` bytes into `dest`; 0 at the end of the part.
  std::size_t read(char* dest, std::size_t max) {
    if (pendingPos_ < pending_.size()) {
      const std::size_t n = std::min(max, pending_.size() - pendingPos_);
      std::memcpy(dest, pending_.data() + pendingPos_, n);
      pendingPos_ += n;
      return n;
    }
    return readRaw(dest, max);
  }

 private:
  std::size_t readRaw(char* dest, std::size_t max) {
    const std::size_t n = static_cast<std::size_t>(std::min<gsf_off_t>(remaining_, static_cast<gsf_off_t>(max)));
    if (n == 0) return 0;
    if (!gsf_input_read(input_.get(), n, reinterpret_cast<guint8*>(dest)))
      throw PackageFailure{QStringLiteral("the part %1 is damaged (its data cannot be inflated)").arg(qstr(name_))};
    remaining_ -= static_cast<gsf_off_t>(n);
    return n;
  }

  gsf::Ptr<GsfInput> input_;
  std::string name_;
  gsf_off_t remaining_ = 0;
  long long size_ = 0;
  std::string pending_;  // bytes read ahead, or the whole part converted from UTF-16
  std::size_t pendingPos_ = 0;
};

// libgsf tells of a damaged zip entry on the terminal (g_printerr and
// g_warning) as well as by its return value. Its words are kept instead, for
// the reader's own message, and the terminal stays clean.
// The zip package of the workbook.
class Package {
 public:
  explicit Package(const QString& path) {
    gsf::initialise();
    gsf::ErrorHolder error;
    const QByteArray local = QFile::encodeName(path);
    gsf::Ptr<GsfInput> input(gsf_input_stdio_new(local.constData(), error.out()));
    if (!input) throw PackageFailure{error.message("the file cannot be read")};
    gsf::ErrorHolder zipError;
    zip_.reset(gsf_infile_zip_new(input.get(), zipError.out()));
    if (!zip_)
      throw PackageFailure{QStringLiteral("not a readable zip package (%1)").arg(zipError.message("damaged"))};
  }

  // The part, or null when the package has no part of that name.
  std::unique_ptr<PartStream> open(const std::string& name) const {
    gsf::clearNote();
    gsf::Ptr<GsfInput> part = find(name);
    if (!part) {
      // A part that libgsf found but could not open is damaged, not missing.
      if (!gsf::note().empty())
        throw PackageFailure{
            QStringLiteral("the part %1 is damaged (%2)").arg(qstr(name), QString::fromStdString(gsf::note()))};
      return nullptr;
    }
    return std::make_unique<PartStream>(std::move(part), name);
  }

  std::unique_ptr<PartStream> require(const std::string& name) const {
    std::unique_ptr<PartStream> part = open(name);
    if (!part) throw PackageFailure{QStringLiteral("the part %1 is missing").arg(qstr(name))};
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
};

// --- the XML scanner ------------------------------------------------------

struct XmlFailure {
  QString reason;
  long long line;
};

struct Attribute {
  std::string_view name;  // local name, without a prefix
  std::string_view raw;   // as written, entities not decoded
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
constexpr NameEnds kNameEnds;

inline std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

void appendUtf8(std::string& out, char32_t code) {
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
        if (semi == std::string_view::npos || semi - i > 12) fail(QStringLiteral("an entity is not closed"));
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
            fail(QStringLiteral("the character reference &%1; is not valid").arg(qstr(entity)));
          appendUtf8(out, static_cast<char32_t>(code));
        } else {
          fail(QStringLiteral("the entity &%1; is not known").arg(qstr(entity)));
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
  static constexpr std::size_t kMaxCapacity = std::size_t{256} << 20;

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
    if (capacity_ >= kMaxCapacity) fail(QStringLiteral("a single element is too large"));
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
    fail(QStringLiteral("the document ends inside %1").arg(QLatin1StringView(what)));
  }

  // One token; false for one that is skipped (comment, declaration).
  bool scanToken(Token& token) {
    if (p_ >= end_) {
      if (!exhausted_) throw Starved{};
      if (!open_.empty()) fail(QStringLiteral("the document ends inside <%1>").arg(qstr(topOpen())));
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
    if (p_ == start) fail(QStringLiteral("a tag has no name"));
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
        if (p_[1] != '>') fail(QStringLiteral("a malformed tag <%1>").arg(qstr(qualified)));
        p_ += 2;
        empty = true;
        break;
      }
      const std::string_view attrName = scanName();
      skipSpaces();
      if (*p_ != '=') fail(QStringLiteral("an attribute without a value in <%1>").arg(qstr(qualified)));
      ++p_;
      skipSpaces();
      if (*p_ != '"' && *p_ != '\'') fail(QStringLiteral("an unquoted attribute in <%1>").arg(qstr(qualified)));
      const char quote = *p_++;
      const char* close = p_;
      while (close < end_ && *close != quote) ++close;
      if (close == end_) starved("a tag");
      attributes_.push_back({localName(attrName), std::string_view(p_, static_cast<std::size_t>(close - p_))});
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
    if (*p_ != '>') fail(QStringLiteral("a malformed end tag </%1>").arg(qstr(qualified)));
    ++p_;
    if (open_.empty() || topOpen() != qualified)
      fail(QStringLiteral("</%1> does not close the open element").arg(qstr(qualified)));
    popOpen();
    name_ = localName(qualified);
    return EndElement;
  }

  // The open elements' names live in a string of their own, since the buffer
  // moves under them.
  void pushOpen(std::string_view qualified) {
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

// --- values -----------------------------------------------------------------

// Texts in the package stand for characters that XML cannot carry (a carriage
// return, control characters) as _xHHHH_; "_x005F_" is a literal underscore,
// so "_x005F_x0041_" reads as "_x0041_".
QString unescapedText(const std::string& utf8) {
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  if (utf8.find("_x") == std::string::npos) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  auto hexValue = [](QChar c) -> int {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
  };
  qsizetype i = 0;
  while (i < n) {
    if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
      int code = 0;
      bool ok = true;
      for (qsizetype k = i + 2; k < i + 6 && ok; ++k) {
        const int h = hexValue(text[k]);
        ok = h >= 0;
        code = code * 16 + h;
      }
      if (ok) {
        out += QChar(static_cast<char16_t>(code));
        i += 7;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool parseNumber(std::string_view raw, double& value) {
  std::string_view s = trimmed(raw);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars takes "inf" and "nan", which no spreadsheet stores.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

bool parseInt(std::string_view raw, long long& value) {
  const std::string_view s = trimmed(raw);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// "B12" -> column 1, row 12.
bool parseReference(std::string_view r, int& row, int& column) {
  std::size_t i = 0;
  int col = 0;
  while (i < r.size()) {
    char c = r[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + (c - 'A' + 1);
    if (col > 16384) return false;
    ++i;
  }
  int rw = 0;
  const std::size_t digits = i;
  while (i < r.size() && r[i] >= '0' && r[i] <= '9') {
    rw = rw * 10 + (r[i] - '0');
    if (rw > 1048576) return false;
    ++i;
  }
  if (col == 0 || i != r.size() || i == digits || rw == 0) return false;
  row = rw;
  column = col - 1;
  return true;
}

// Days of an ISO date-time since the workbook's epoch, as the spreadsheet
// stores dates.
bool isoDateSerial(const QString& text, bool date1904, double& serial) {
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) return false;
    when = QDateTime(day, QTime(0, 0));
  }
  const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  serial = static_cast<double>(epoch.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
  return true;
}

// --- package structure ----------------------------------------------------

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved part name, no leading slash
};

std::string folderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relationshipsPartOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folderOf(part) + "_rels/" + file + ".rels";
}

std::string percentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A relationship's target, relative to the folder of its source part unless
// it starts at the package root.
std::string resolveTarget(const std::string& sourceFolder, const std::string& target) {
  const std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : sourceFolder + target;
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string segment = joined.substr(start, slash - start);
    start = slash + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return percentDecoded(out);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// --- the reader ---------------------------------------------------------------

class XlsxReader {
 public:
  XlsxReader(const QString& path, long long maxCells) : package_(path), cells_(maxCells) {}

  Sheet read() {
    const std::string workbookPart = findWorkbookPart();
    std::string firstSheetId;
    bool date1904 = false;
    bool anySheet = false;
    parseWorkbook(*package_.require(workbookPart), firstSheetId, date1904, anySheet);
    if (!anySheet) throw PackageFailure{QStringLiteral("the workbook has no sheet")};

    std::string sheetPart, stringsPart, stylesPart;
    for (const Relationship& r : readRelationships(workbookPart)) {
      if (r.id == firstSheetId) sheetPart = r.target;
      if (stringsPart.empty() && endsWith(r.type, "/sharedStrings")) stringsPart = r.target;
      if (stylesPart.empty() && endsWith(r.type, "/styles")) stylesPart = r.target;
    }
    if (sheetPart.empty())
      throw PackageFailure{QStringLiteral("the first sheet (relationship '%1') has no part").arg(qstr(firstSheetId))};
    const std::string folder = folderOf(workbookPart);
    if (stringsPart.empty()) stringsPart = folder + "sharedStrings.xml";
    if (stylesPart.empty()) stylesPart = folder + "styles.xml";

    if (auto styles = package_.open(stylesPart)) parseStyles(*styles);
    if (auto strings = package_.open(stringsPart)) parseSharedStrings(*strings);
    parseSheet(*package_.require(sheetPart), date1904);
    Sheet sheet = cells_.finish();
    sheet.date1904 = date1904;
    return sheet;
  }

 private:
  // Runs `body` on a scanner over the part, turning a scanner failure into a
  // reason that names the part and the line.
  template <class Body>
  void scan(PartStream& part, Body body) {
    try {
      XmlScanner scanner(part);
      body(scanner);
    } catch (const XmlFailure& failure) {
      throw PackageFailure{
          QStringLiteral("the part %1 is damaged at line %2: %3").arg(qstr(part.name())).arg(failure.line).arg(failure.reason)};
    }
  }

  template <std::size_t N>
  std::string attributeText(XmlScanner& x, const char (&name)[N]) {
    buffer_.clear();
    x.decode(x.attribute(name), buffer_, true);
    return buffer_;
  }

  std::string findWorkbookPart() {
    std::string found;
    if (auto rels = package_.open("_rels/.rels")) {
      scan(*rels, [&](XmlScanner& x) {
        while (x.next() != XmlScanner::EndOfDocument) {
          if (found.empty() && x.depth() == 2 && x.name() == "Relationship" &&
              endsWith(attributeText(x, "Type"), "/officeDocument") && attributeText(x, "TargetMode") != "External")
            found = resolveTarget("", attributeText(x, "Target"));
        }
      });
    }
    return found.empty() ? "xl/workbook.xml" : found;
  }

  std::vector<Relationship> readRelationships(const std::string& source) {
    std::vector<Relationship> rels;
    auto part = package_.open(relationshipsPartOf(source));
    if (!part) return rels;
    const std::string folder = folderOf(source);
    scan(*part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement || x.depth() != 2 || x.name() != "Relationship") continue;
        if (attributeText(x, "TargetMode") == "External") continue;
        Relationship r;
        r.id = attributeText(x, "Id");
        r.type = attributeText(x, "Type");
        r.target = resolveTarget(folder, attributeText(x, "Target"));
        rels.push_back(std::move(r));
      }
    });
    return rels;
  }

  void parseWorkbook(PartStream& part, std::string& firstSheetId, bool& date1904, bool& anySheet) {
    scan(part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        // Extensions repeat these names deeper down (x15:workbookPr).
        if (x.depth() == 2 && x.name() == "workbookPr") {
          const std::string flag = attributeText(x, "date1904");
          date1904 = flag == "1" || flag == "true";
        } else if (x.depth() == 3 && x.name() == "sheet" && !anySheet) {
          anySheet = true;
          // The relationship id is the namespaced "r:id"; a sheet has no
          // other attribute of that local name.
          for (const Attribute& a : x.attributes()) {
            if (a.name == "id") {
              buffer_.clear();
              x.decode(a.raw, buffer_, true);
              firstSheetId = buffer_;
            }
          }
        }
      }
    });
  }

  void parseStyles(PartStream& part) {
    QHash<long long, QString> codes;
    std::vector<long long> xfFormats;
    scan(part, [&](XmlScanner& x) {
      // Only the formats and cell formats directly under the style sheet:
      // the differential formats of conditional formatting have their own.
      enum class Section { Other, Formats, CellFormats } section = Section::Other;
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        if (x.depth() == 2) {
          section = x.name() == "numFmts" ? Section::Formats : x.name() == "cellXfs" ? Section::CellFormats : Section::Other;
        } else if (x.depth() == 3 && section == Section::Formats && x.name() == "numFmt") {
          long long id = 0;
          if (parseInt(x.attribute("numFmtId"), id)) {
            buffer_.clear();
            x.decode(x.attribute("formatCode"), buffer_, true);
            codes.insert(id, qstr(buffer_));
          }
        } else if (x.depth() == 3 && section == Section::CellFormats && x.name() == "xf") {
          long long id = 0;
          xfFormats.push_back(parseInt(x.attribute("numFmtId"), id) ? id : 0);
        }
      }
    });
    xfStyles_.reserve(xfFormats.size());
    for (long long id : xfFormats) {
      const int builtin = id >= 0 && id <= 0xFFFF ? static_cast<int>(id) : -1;
      xfStyles_.push_back(numberStyleOf(builtin, codes.value(id)));
    }
  }

  // The text of a string item (<si> or <is>): its own <t>, or the <t> of each
  // rich-text run; phonetic guides are not part of the text.
  QString readStringItem(XmlScanner& x) {
    item_.clear();
    const int itemDepth = x.depth();
    for (;;) {
      std::string_view simple;
      if (x.takeSimpleElement("t", simple)) {
        x.decode(simple, item_, false);
        continue;
      }
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) break;
      if (t == XmlScanner::EndElement && x.depth() < itemDepth) break;
      if (t != XmlScanner::StartElement) continue;
      if (is(x.name(), "rPh") || is(x.name(), "phoneticPr") || is(x.name(), "extLst")) {
        x.skipElement();
      } else if (is(x.name(), "t")) {
        const int tDepth = x.depth();
        for (;;) {
          const XmlScanner::Token u = x.next();
          if (u == XmlScanner::EndOfDocument) break;
          if (u == XmlScanner::Text && x.depth() == tDepth) x.appendText(item_);
          if (u == XmlScanner::EndElement && x.depth() < tDepth) break;
        }
      }
    }
    return unescapedText(item_);
  }

  void parseSharedStrings(PartStream& part) {
    scan(part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        if (x.depth() == 1) {
          long long count = 0;
          // A hint only: never trust it beyond what the part could hold.
          if (parseInt(x.attribute("uniqueCount"), count) && count > 0) {
            const auto likely = static_cast<std::size_t>(std::min<long long>(count, part.size() / 8 + 1));
            strings_.reserve(likely);
            cells_.reserveTexts(likely);
          }
        } else if (x.depth() == 2 && is(x.name(), "si")) {
          strings_.push_back(cells_.keepText(readStringItem(x)));
        }
      }
    });
  }

  void parseSheet(PartStream& part, bool date1904) {
    scan(part, [&](XmlScanner& x) {
      XmlScanner::Token t;
      bool sawRoot = false;
      while ((t = x.next()) != XmlScanner::EndOfDocument) {
        if (t != XmlScanner::StartElement) continue;
        if (!sawRoot) {
          sawRoot = true;
          if (x.name() == "chartsheet") throw PackageFailure{QStringLiteral("the first sheet is a chart")};
          if (x.name() == "dialogsheet") throw PackageFailure{QStringLiteral("the first sheet is a dialog sheet")};
        }
        if (x.depth() == 2 && x.name() == "sheetData") {
          readSheetData(x, date1904);
          return;  // nothing after the cells matters
        }
      }
    });
  }

  void readSheetData(XmlScanner& x, bool date1904) {
    const int dataDepth = x.depth();
    int row = 0;
    for (;;) {
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) return;
      if (t == XmlScanner::EndElement && x.depth() < dataDepth) return;
      if (t != XmlScanner::StartElement) continue;
      if (!is(x.name(), "row")) {
        x.skipElement();
        continue;
      }
      if (x.hasAttribute("r")) {
        long long r = 0;
        if (!parseInt(x.attribute("r"), r) || r < 1 || r > 1048576)
          x.fail(QStringLiteral("the row number '%1' is not valid").arg(qstr(x.attribute("r"))));
        row = static_cast<int>(r);
      } else {
        ++row;  // rows without a number follow the previous one
      }
      readRow(x, row, date1904);
    }
  }

  void readRow(XmlScanner& x, int row, bool date1904) {
    const int rowDepth = x.depth();
    int column = -1;
    for (;;) {
      const XmlScanner::Token t = x.next();
      if (t == XmlScanner::EndOfDocument) return;
      if (t == XmlScanner::EndElement && x.depth() < rowDepth) return;
      if (t != XmlScanner::StartElement) continue;
      if (!is(x.name(), "c")) {
        x.skipElement();
        continue;
      }
      int cellRow = row;
      if (x.hasAttribute("r")) {
        const std::string_view ref = trimmed(x.attribute("r"));
        if (!parseReference(ref, cellRow, column))
          x.fail(QStringLiteral("the cell reference '%1' is not valid").arg(qstr(ref)));
      } else {
        ++column;  // cells without a reference follow the previous one
        if (column >= 16384) x.fail(QStringLiteral("row %1 has more than 16384 cells").arg(row));
      }
      Cell cell;
      shared_ = false;
      if (!readCell(x, cell, date1904, cellRow, column)) continue;
      if (shared_) {
        cells_.addText(cellRow, column, sharedText_);
      } else if (cell.kind != Cell::Kind::Empty) {
        cells_.add(cellRow, column, std::move(cell));
      }
    }
  }

  static QString cellName(int row, int column) { return CellAddress{row, column}.toString(); }

  // Reads one <c> element to its end; false when it holds no value.
  bool readCell(XmlScanner& x, Cell& cell, bool date1904, int row, int column) {
    enum class Type { Number, Shared, Inline, FormulaString, Boolean, Error, Date };
    Type type = Type::Number;
    const std::string_view t = x.attribute("t");
    if (t.empty() || is(t, "n")) type = Type::Number;
    else if (is(t, "s")) type = Type::Shared;
    else if (is(t, "str")) type = Type::FormulaString;
    else if (is(t, "inlineStr")) type = Type::Inline;
    else if (is(t, "b")) type = Type::Boolean;
    else if (is(t, "e")) type = Type::Error;
    else if (is(t, "d")) type = Type::Date;
    else x.fail(QStringLiteral("cell %1 has the unknown type '%2'").arg(cellName(row, column), qstr(t)));

    NumberStyle style = NumberStyle::General;
    const std::string_view s = x.attribute("s");
    if (!s.empty()) {
      long long index = 0;
      if (parseInt(s, index) && index >= 0 && static_cast<unsigned long long>(index) < xfStyles_.size())
        style = xfStyles_[static_cast<std::size_t>(index)];
    }

    // The cached value in <v>: the value itself, the result of a formula
    // (<f>, not evaluated here), or the index of a shared string.
    bool hasValue = false;
    bool hasInline = false;
    QString inlineText;
    const int cellDepth = x.depth();
    value_.clear();
    for (;;) {
      std::string_view simple;
      if (x.takeSimpleElement("v", simple)) {
        hasValue = true;
        value_.clear();
        x.decode(simple, value_, false);
        continue;
      }
      XmlScanner::Token tok = x.next();
      if (tok == XmlScanner::EndOfDocument) return false;
      if (tok == XmlScanner::EndElement && x.depth() < cellDepth) break;
      if (tok != XmlScanner::StartElement) continue;
      if (is(x.name(), "v")) {
        hasValue = true;
        value_.clear();
        for (;;) {
          tok = x.next();
          if (tok == XmlScanner::EndOfDocument) return false;
          if (tok == XmlScanner::EndElement && x.depth() == cellDepth) break;
          if (tok != XmlScanner::Text || x.depth() != cellDepth + 1) continue;
          const std::string_view raw = x.rawText();
          // The common case, <v>digits</v>, needs no decoding.
          if (!x.isCdata() && raw.find_first_of("&\r") == std::string_view::npos)
            value_.append(raw);
          else
            x.appendText(value_);
        }
      } else if (is(x.name(), "is")) {
        hasInline = true;
        inlineText = readStringItem(x);
      } else {
        x.skipElement();  // the formula, extensions
      }
    }

    const std::string_view value = trimmed(value_);
    // An empty <v/> is no value, except that a formula may give the empty text.
    if (hasValue && type != Type::FormulaString && type != Type::Inline && value.empty()) hasValue = false;

    switch (type) {
      case Type::Number: {
        if (!hasValue) return false;
        double number = 0;
        if (!parseNumber(value, number))
          x.fail(QStringLiteral("cell %1 holds the malformed number '%2'").arg(cellName(row, column), qstr(value)));
        cell.kind = Cell::Kind::Number;
        cell.number = number;
        cell.style = style;
        return true;
      }
      case Type::Shared: {
        if (!hasValue) return false;
        long long index = 0;
        if (!parseInt(value, index) || index < 0 || static_cast<unsigned long long>(index) >= strings_.size())
          x.fail(QStringLiteral("cell %1 refers to the shared string '%2', which the workbook does not have")
                     .arg(cellName(row, column), qstr(value)));
        // The sheet keeps the text once, however many cells show it.
        cell.kind = Cell::Kind::Text;
        shared_ = true;
        sharedText_ = strings_[static_cast<std::size_t>(index)];
        return true;
      }
      case Type::Inline:
        if (!hasInline) {
          // Some writers put an inline string's text in <v>.
          if (!hasValue) return false;
          inlineText = unescapedText(value_);
        }
        cell.kind = Cell::Kind::Text;
        cell.text = std::move(inlineText);
        return true;
      case Type::FormulaString:
        if (!hasValue) return false;
        cell.kind = Cell::Kind::Text;
        cell.text = unescapedText(value_);
        return true;
      case Type::Boolean:
        if (!hasValue) return false;
        if (value == "1" || value == "true") cell.boolean = true;
        else if (value == "0" || value == "false") cell.boolean = false;
        else x.fail(QStringLiteral("cell %1 holds the malformed boolean '%2'").arg(cellName(row, column), qstr(value)));
        cell.kind = Cell::Kind::Boolean;
        return true;
      case Type::Error:
        if (!hasValue) return false;
        cell.kind = Cell::Kind::Error;
        cell.text = qstr(value);
        return true;
      case Type::Date: {
        if (!hasValue) return false;
        double serial = 0;
        if (!isoDateSerial(qstr(value), date1904, serial))
          x.fail(QStringLiteral("cell %1 holds the malformed date '%2'").arg(cellName(row, column), qstr(value)));
        cell.kind = Cell::Kind::Number;
        cell.number = serial;
        // A stored date is a date whatever its format says.
        cell.style = NumberStyle::DateTime;
        return true;
      }
    }
    return false;
  }

  Package package_;
  std::vector<NumberStyle> xfStyles_;
  std::vector<SheetBuilder::TextId> strings_;  // the shared strings, kept in the sheet
  SheetBuilder cells_;
  bool shared_ = false;  // the cell read last shows a shared string: this one
  SheetBuilder::TextId sharedText_ = 0;
  std::string buffer_;
  std::string item_;
  std::string value_;
};

}  // namespace

Sheet readXlsx(const QString& path, long long maxCells) {
  const auto fail = [&path](const QString& reason) {
    return WorkbookError(QStringLiteral("Cannot open workbook %1: %2").arg(path, reason));
  };
  const gsf::Capture capture;
  try {
    return XlsxReader(path, maxCells).read();
  } catch (const PackageFailure& failure) {
    throw fail(failure.reason);
  } catch (const SheetTooLarge& large) {
    throw fail(large.reason());
  } catch (const std::bad_alloc&) {
    throw fail(outOfMemoryReason());
  }
}

}  // namespace conversor
