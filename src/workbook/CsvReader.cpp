// The reader of delimited text (.csv, .txt): the encoding and the separator
// found from the file, RFC 4180 quoting, and every field kept as a text cell
// exactly as written. Numbers and dates are not guessed: a document number
// "0123" or a 14-digit CNPJ must reach the routine as the system that wrote
// the file wrote it.

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <vector>

#include "util/Windows1252.h"
#include "workbook/ReaderSupport.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

struct Refused {
  QString reason;
};

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// Text holds no control characters but tab, line feed, carriage return and
// form feed.
bool isTextCharacter(char16_t c) { return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

void refuseBinary(const QString& text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (!isTextCharacter(c))
      throw Refused{Texts::tr("not a workbook of a kind that can be read (.xls, .xlsx, .ods) nor a text file "
                              "(.csv): it holds the control character 0x%1 at character %2")
                        .arg(static_cast<int>(c), 2, 16, QLatin1Char('0'))
                        .arg(i + 1)};
  }
}

// The file's text: UTF-8 (with or without a byte order mark) where the bytes
// are valid UTF-8, UTF-16 where a byte order mark says so, else Windows-1252.
QString decode(const QByteArray& bytes) {
  QByteArrayView view(bytes);
  if (view.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(view.sliced(3));
  if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
    QStringDecoder utf16(view[0] == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return utf16.decode(view.sliced(2));
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(view);
  if (!utf8.hasError()) return text;
  return fromWindows1252(view);
}

// The separator of the first lines: of ';', tab and ',' the one that splits
// most of them into the same number of fields, ties to the one that gives
// more fields, then in that order (';' first: with the decimal comma it is
// what Brazilian systems write). None when no line holds any of them.
QChar detectSeparator(const QString& text) {
  constexpr int kLines = 20;
  constexpr std::array<char16_t, 3> candidates = {u';', u'\t', u','};
  std::array<std::vector<int>, 3> counts;
  std::array<int, 3> current{};
  bool quoted = false;
  int lines = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n && lines < kLines; ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u'\n' || c == u'\r')) {
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      for (std::size_t k = 0; k < 3; ++k) counts[k].push_back(current[k]);
      current = {};
      ++lines;
    } else if (!quoted) {
      for (std::size_t k = 0; k < 3; ++k)
        if (c == candidates[k]) ++current[k];
    }
  }
  if (lines < kLines && (current[0] || current[1] || current[2]))
    for (std::size_t k = 0; k < 3; ++k) counts[k].push_back(current[k]);

  int best = -1;
  int bestAgreeing = 0;
  int bestFields = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    // The most frequent non-zero count and how many lines have it.
    int agreeing = 0;
    int fields = 0;
    for (const int count : counts[k]) {
      if (count == 0) continue;
      int same = 0;
      for (const int other : counts[k]) same += other == count ? 1 : 0;
      if (same > agreeing || (same == agreeing && count > fields)) {
        agreeing = same;
        fields = count;
      }
    }
    if (agreeing > bestAgreeing || (agreeing == bestAgreeing && agreeing > 0 && fields > bestFields)) {
      best = static_cast<int>(k);
      bestAgreeing = agreeing;
      bestFields = fields;
    }
  }
  return best < 0 ? QChar() : QChar(candidates[static_cast<std::size_t>(best)]);
}

class CsvParser {
 public:
  CsvParser(const QString& text, QChar separator, long long maxCells)
      : text_(text), separator_(separator.unicode()), cells_(maxCells) {}

  Sheet parse() {
    const char16_t* p = reinterpret_cast<const char16_t*>(text_.constData());
    const char16_t* const end = p + text_.size();
    const bool hasSeparator = separator_ != 0;
    int row = 1;
    int column = 0;
    long long line = 1;
    QString field;
    while (p < end) {
      const char16_t* start = p;
      if (*p == u'"') {
        // Quoted: a doubled quote is one quote; separators and line breaks
        // inside are the field's own. Anything after the closing quote up to
        // the separator is kept as written.
        const long long firstLine = line;
        field.clear();
        ++p;
        for (;;) {
          const char16_t* q = p;
          while (q < end && *q != u'"') {
            if (*q == u'\n') ++line;
            ++q;
          }
          if (q == end)
            throw Refused{Texts::tr("the quoted field that starts on line %1 is never closed").arg(firstLine)};
          field.append(QStringView(p, q - p));
          p = q + 1;
          if (p < end && *p == u'"') {
            field.append(u'"');
            ++p;
            continue;
          }
          break;
        }
        const char16_t* rest = p;
        while (p < end && !(hasSeparator && *p == separator_) && *p != u'\n' && *p != u'\r') ++p;
        if (p != rest) field.append(QStringView(rest, p - rest));
        put(row, column, field);
      } else {
        while (p < end && !(hasSeparator && *p == separator_) && *p != u'\n' && *p != u'\r') ++p;
        if (p != start) put(row, column, QString(reinterpret_cast<const QChar*>(start), p - start));
      }
      if (p == end) break;
      if (*p == separator_ && hasSeparator) {
        ++p;
        if (++column >= kMaxColumns)
          throw Refused{Texts::tr("line %1 has more than %2 fields").arg(line).arg(kMaxColumns)};
        continue;
      }
      // A line break: \r\n, \n or a lone \r.
      if (*p == u'\r' && p + 1 < end && p[1] == u'\n') ++p;
      ++p;
      ++line;
      column = 0;
      if (p < end && ++row > kMaxRows)
        throw Refused{Texts::tr("the file has more than %1 lines, more than a sheet holds").arg(kMaxRows)};
    }
    return cells_.finish();
  }

 private:
  void put(int row, int column, const QString& text) {
    if (text.isEmpty()) return;
    Cell cell;
    cell.kind = Cell::Kind::Text;
    cell.text = text;
    cells_.add(row, column, std::move(cell));
  }

  const QString& text_;
  char16_t separator_;
  SheetBuilder cells_;
};

}  // namespace

Sheet readCsv(const QString& path, long long maxCells) {
  QFile file;
  if (const QString reason = openForReading(file, path); !reason.isEmpty()) throw cannotOpen(path, reason);
  return guardedRead<Refused>(path, [&] {
    QString text = decode(file.readAll());
    file.close();
    // The end-of-file mark of old DOS programs.
    if (text.endsWith(QChar(0x1A))) text.chop(1);
    refuseBinary(text);
    return CsvParser(text, detectSeparator(text), maxCells).parse();
  });
}

}  // namespace conversor
