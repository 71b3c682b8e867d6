/*
 * Turns the bytes of a database text into a QString by the number of its character set, and tells
 * how many bytes a character of that set can take. The commonest sets are converted directly; the
 * rest go through a decoder named in kCharsets, made at first use and kept in decoders_. Decoding
 * changes those kept decoders, so one TextDecoders must not be used by two threads at once.
 */
#include <QCoreApplication>
#include "db/Charsets.h"

#include <array>

#include "db/Database.h"
#include "util/Windows1252.h"

namespace conversor::db::detail {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Database)
};

struct Charset {
  unsigned id;
  const char* name;   // Firebird's
  const char* codec;  // ICU's, through QStringDecoder; null where there is none
  unsigned bytesPerCharacter;
};

// Every set a Firebird 3 database knows (RDB$CHARACTER_SETS).
constexpr Charset kCharsets[] = {
    {0, "NONE", nullptr, 1},        {1, "OCTETS", nullptr, 1},       {2, "ASCII", "US-ASCII", 1},
    {3, "UNICODE_FSS", "UTF-8", 3}, {4, "UTF8", "UTF-8", 4},         {5, "SJIS_0208", "Shift_JIS", 2},
    {6, "EUCJ_0208", "EUC-JP", 2},  {9, "DOS737", "IBM737", 1},      {10, "DOS437", "IBM437", 1},
    {11, "DOS850", "IBM850", 1},    {12, "DOS865", "IBM865", 1},     {13, "DOS860", "IBM860", 1},
    {14, "DOS863", "IBM863", 1},    {15, "DOS775", "IBM775", 1},     {16, "DOS858", "IBM00858", 1},
    {17, "DOS862", "IBM862", 1},    {18, "DOS864", "IBM864", 1},     {19, "NEXT", nullptr, 1},
    {21, "ISO8859_1", "ISO-8859-1", 1}, {22, "ISO8859_2", "ISO-8859-2", 1}, {23, "ISO8859_3", "ISO-8859-3", 1},
    {34, "ISO8859_4", "ISO-8859-4", 1}, {35, "ISO8859_5", "ISO-8859-5", 1}, {36, "ISO8859_6", "ISO-8859-6", 1},
    {37, "ISO8859_7", "ISO-8859-7", 1}, {38, "ISO8859_8", "ISO-8859-8", 1}, {39, "ISO8859_9", "ISO-8859-9", 1},
    {40, "ISO8859_13", "ISO-8859-13", 1}, {44, "KSC_5601", "EUC-KR", 2}, {45, "DOS852", "IBM852", 1},
    {46, "DOS857", "IBM857", 1},    {47, "DOS861", "IBM861", 1},     {48, "DOS866", "IBM866", 1},
    {49, "DOS869", "IBM869", 1},    {50, "CYRL", nullptr, 1},        {51, "WIN1250", "windows-1250", 1},
    {52, "WIN1251", "windows-1251", 1}, {53, "WIN1252", "windows-1252", 1}, {54, "WIN1253", "windows-1253", 1},
    {55, "WIN1254", "windows-1254", 1}, {56, "BIG_5", "Big5", 2},     {57, "GB_2312", "GB2312", 2},
    {58, "WIN1255", "windows-1255", 1}, {59, "WIN1256", "windows-1256", 1}, {60, "WIN1257", "windows-1257", 1},
    {63, "KOI8R", "KOI8-R", 1},     {64, "KOI8U", "KOI8-U", 1},      {65, "WIN1258", "windows-1258", 1},
    {66, "TIS620", "TIS-620", 1},   {67, "GBK", "GBK", 2},           {68, "CP943C", "ibm-943_P15A-2003", 2},
    {69, "GB18030", "GB18030", 4},
};

const Charset* find(unsigned id) {
  for (const Charset& c : kCharsets) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace

// The widest character counts: 20 characters in UTF8 need 80 bytes, 20 * 4. A number outside the
// table counts as one byte.
unsigned bytesPerCharacter(unsigned charset) {
  const Charset* found = find(charset);
  return found != nullptr ? found->bytesPerCharacter : 1;
}

QString TextDecoders::decode(unsigned charset, const char* bytes, qsizetype length) {
  switch (charset) {
    // NONE and OCTETS name no encoding. Latin-1 turns each byte into the character of the same
    // number, 0xE7 into U+00E7, so no byte is lost or refused.
    case kCharsetNone:
    case kCharsetOctets:
    case kCharsetIso8859_1: return QString::fromLatin1(bytes, length);
    case kCharsetUnicodeFss:
    case kCharsetUtf8: return QString::fromUtf8(bytes, length);
    // Differs from Latin-1 between 0x80 and 0x9F, where 0x80, for one, is the euro sign.
    case kCharsetWin1252: return fromWindows1252(QByteArrayView(bytes, length));
    default: break;
  }
  auto found = decoders_.find(charset);
  if (found == decoders_.end()) {
    const Charset* known = find(charset);
    QStringDecoder decoder;
    // Otherwise the decoder stays invalid, so an unknown number, a set without a codec and a codec
    // Qt cannot supply all end in the same error.
    if (known != nullptr && known->codec != nullptr) decoder = QStringDecoder(known->codec);
    if (!decoder.isValid()) {
      throw DatabaseError(Texts::tr("Texts in the character set %1 cannot be read")
                              .arg(known != nullptr ? QString::fromLatin1(known->name)
                                                    : QStringLiteral("number %1").arg(charset)));
    }
    // Only a valid decoder is kept; a set that failed is tried afresh next time.
    found = decoders_.emplace(charset, std::move(decoder)).first;
  }
  QStringDecoder& decoder = found->second;
  // A decoder remembers a character cut off at the end of its input; without the reset, those
  // bytes would run into the next text.
  decoder.resetState();
  return decoder.decode(QByteArrayView(bytes, length));
}

}  // namespace conversor::db::detail
