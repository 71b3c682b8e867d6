/*
 * Turns the raw bytes of the current row into Qt and application values. A field name is first
 * resolved to its column, whose offsets locate the value and its null flag in the shared output
 * buffer, and the column's SQL type then picks the conversion. Two kinds of text come out: display
 * text with a decimal comma and day-first dates, and text for binding a value again, with a
 * decimal point, year-first timestamps and the full fraction of a second. Blobs are the exception:
 * the row holds just an id, so their content is fetched from the engine while a transaction is
 * still there to read in.
 */
#include <ibase.h>

#include <QDate>
#include <cmath>
#include <cstring>

#include "db/EngineHandles.h"
#include "util/Decimal.h"

namespace conversor::db {

namespace {

// A scaled integer as exact decimal text: trailing zeros dropped, the
// locale's decimal comma (or the engine's point), no grouping.
QString scaledText(std::int64_t value, int decimals, QChar point = u',') {
  if (decimals <= 0) return QString::number(value);
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
  // counterpart does not fit a signed integer.
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const auto power = static_cast<std::uint64_t>(decimal::kPowersOfTen[decimals]);
  std::uint64_t fraction = magnitude % power;
  QString result;
  // The sign is written apart because the whole part may be zero: -5 with two decimals gives
  // "-0,05".
  if (negative) result += u'-';
  result += QString::number(static_cast<qulonglong>(magnitude / power));
  if (fraction != 0) {
    // Each dropped zero also shortens the padding width below: 12050 with two decimals leaves
    // fraction 5 and width 1, so "120,5", while 1005 with three keeps width 3 and gives "1,005".
    while (fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    result += point;
    result += QStringLiteral("%1").arg(static_cast<qulonglong>(fraction), decimals, 10, QLatin1Char('0'));
  }
  return result;
}

QString doubleText(double value) {
  // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as "0,3".
  QString text = QString::number(value, 'g', 15);
  text.replace(u'.', u',');
  return text;
}

// A time of day as the engine reads it back, to its ten-thousandth of a
// second.
QString engineTime(ISC_TIME value) {
  unsigned hh, mm, ss, fraction;
  master()->getUtilInterface()->decodeTime(value, &hh, &mm, &ss, &fraction);
  return QStringLiteral("%1:%2:%3.%4")
      .arg(hh, 2, 10, QLatin1Char('0'))
      .arg(mm, 2, 10, QLatin1Char('0'))
      .arg(ss, 2, 10, QLatin1Char('0'))
      .arg(fraction, 4, 10, QLatin1Char('0'));
}

}  // namespace

const Statement::Impl::Column* Statement::Impl::column(QStringView field) const {
  // The lookup is in upper case, so it relies on byName holding its keys in upper case too.
  const auto found = byName.constFind(field.toString().toUpper());
  if (found == byName.cend()) {
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(field.toString()));
  }
  // Points into columns, so it holds only as long as that vector is not rebuilt; it is never null,
  // as an unknown name throws.
  return &columns[static_cast<std::size_t>(found.value())];
}

double Statement::Impl::floatingValue(const Column& c) const {
  if (c.type == SQL_FLOAT) {
    float f;
    std::memcpy(&f, data(c), sizeof f);
    return f;
  }
  // Any type but SQL_FLOAT is read as an eight-byte double, so callers must check the type first.
  double v;
  std::memcpy(&v, data(c), sizeof v);
  return v;
}

// Returns the stored integer without applying the scale: 12.34 in a column of scale -2 comes back
// as 1234, and the caller places the decimal point.
std::int64_t Statement::Impl::scaledValue(const Column& c) const {
  const unsigned char* p = data(c);
  switch (c.type) {
    case SQL_SHORT: {
      std::int16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case SQL_LONG: {
      std::int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: {
      std::int64_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

QString Statement::Impl::blobText(const Column& c) const {
  Connection::Handles& h = handles();
  // The cursor's transaction comes first, since it may be a snapshot or the cursor's own and
  // differ from the explicit one.
  fb::ITransaction* tra = cursorTransaction != nullptr ? cursorTransaction : h.transaction.get();
  if (tra == nullptr) throw DatabaseError(QStringLiteral("A blob cannot be read after its transaction has ended"));
  ISC_QUAD id;
  std::memcpy(&id, data(c), sizeof id);
  try {
    Owned<fb::IBlob> blob(h.attachment->openBlob(&h.status.wrapper, tra, &id, 0, nullptr));
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
      unsigned got = 0;
      const int result = blob->getSegment(&h.status.wrapper, sizeof chunk, chunk, &got);
      // RESULT_SEGMENT means that the chunk is full and the segment goes on, so its bytes count as
      // well: a segment of 20000 bytes arrives as 16384 and then 3616.
      if (result != fb::IStatus::RESULT_OK && result != fb::IStatus::RESULT_SEGMENT) break;
      bytes.append(chunk, got);
    }
    blob->close(&h.status.wrapper);
    // A successful close already releases the engine's interface, so the order matters: if close
    // throws, the blob is still owned here.
    ended(blob);
    if (c.subType == 1) return h.decoders.decode(c.charset, bytes.constData(), bytes.size());
    // Latin-1 maps each byte to the character of the same number, so binary content survives and
    // toLatin1 gives it back.
    return QString::fromLatin1(bytes);
  } catch (const fb::FbException& e) {
    throw h.failure(e);
  }
}

QStringList Statement::fieldNames() const { return impl_->names; }

// Also true while there is no current row; an unknown name throws even then.
bool Statement::isNull(QStringView field) const { return impl_->columnIsNull(*impl_->column(field)); }

QString Statement::textAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->columns.size()) {
    throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
  }
  return impl_->columnText(impl_->columns[static_cast<std::size_t>(index)]);
}

QString Statement::text(QStringView field) const { return impl_->columnText(*impl_->column(field)); }

QString Statement::Impl::columnText(const Column& c) const {
  const Impl* impl_ = this;
  if (impl_->columnIsNull(c)) return {};
  const unsigned char* p = impl_->data(c);
  fb::IUtil* util = master()->getUtilInterface();
  switch (c.type) {
    case SQL_VARYING: {
      // The value starts with its own two-byte length; c.length is not needed here.
      unsigned short length;
      std::memcpy(&length, p, sizeof length);
      return handles().decoders.decode(c.charset, reinterpret_cast<const char*>(p + sizeof length), length);
    }
    case SQL_TEXT: {
      // A CHAR keeps its blanks; its bytes are padded to the widest
      // characters, so it is cut back to its declared count of characters.
      QString text = handles().decoders.decode(c.charset, reinterpret_cast<const char*>(p), c.length);
      // With four bytes to a character, a CHAR(5) takes 20 bytes: "abc" decodes to 20 characters,
      // and 20 / 4 cuts them back to 5.
      const qsizetype characters = c.length / bytesPerCharacter(c.charset);
      if (text.size() > characters) text.truncate(characters);
      return text;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return scaledText(impl_->scaledValue(c), -c.scale);
    case SQL_FLOAT: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return doubleText(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return doubleText(v);
    }
    case SQL_TYPE_DATE: {
      ISC_DATE v;
      std::memcpy(&v, p, sizeof v);
      unsigned y, m, d;
      util->decodeDate(v, &y, &m, &d);
      return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)).toString(u"dd.MM.yyyy");
    }
    case SQL_TYPE_TIME: {
      ISC_TIME v;
      std::memcpy(&v, p, sizeof v);
      unsigned hh, mm, ss, fr;
      // The fraction is dropped, not rounded, so 23:59:59.9999 shows as 23:59:59; value() keeps
      // it.
      util->decodeTime(v, &hh, &mm, &ss, &fr);
      return QStringLiteral("%1:%2:%3")
          .arg(hh, 2, 10, QLatin1Char('0'))
          .arg(mm, 2, 10, QLatin1Char('0'))
          .arg(ss, 2, 10, QLatin1Char('0'));
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP v;
      std::memcpy(&v, p, sizeof v);
      unsigned y, m, d, hh, mm, ss, fr;
      util->decodeDate(v.timestamp_date, &y, &m, &d);
      util->decodeTime(v.timestamp_time, &hh, &mm, &ss, &fr);
      return QStringLiteral("%1.%2.%3 %4:%5:%6")
          .arg(d, 2, 10, QLatin1Char('0'))
          .arg(m, 2, 10, QLatin1Char('0'))
          .arg(y, 4, 10, QLatin1Char('0'))
          .arg(hh, 2, 10, QLatin1Char('0'))
          .arg(mm, 2, 10, QLatin1Char('0'))
          .arg(ss, 2, 10, QLatin1Char('0'));
    }
    case SQL_BOOLEAN: return *p != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_BLOB: return impl_->blobText(c);
    // A type not handled above reads as a null string, just like SQL NULL.
    default: return {};
  }
}

std::int64_t Statement::integer(QStringView field) const {
  const Impl::Column& c = *impl_->column(field);
  // NULL and a stored zero look alike here; isNull tells them apart.
  if (impl_->columnIsNull(c)) return 0;
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const std::int64_t v = impl_->scaledValue(c);
      return c.scale < 0 ? decimal::divideRounded(v, decimal::kPowersOfTen[-c.scale]) : v;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double v = impl_->floatingValue(c);
      // The negated comparison also rejects NaN, and the limit lies just below 2^63, so llround
      // cannot overflow.
      if (!(std::fabs(v) < 9.2e18)) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(v));
      return std::llround(v);
    }
    case SQL_BOOLEAN: return *impl_->data(c) != 0 ? 1 : 0;
    default: {
      // Other types go through their text, which must be a whole number: " 42 " gives 42, while
      // "42,5" or an empty text throws.
      const QString t = impl_->columnText(c);
      bool ok = false;
      const qlonglong v = t.trimmed().toLongLong(&ok);
      if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(t));
      return v;
    }
  }
}

Currency Statement::currency(QStringView field) const {
  const Impl::Column& c = *impl_->column(field);
  if (impl_->columnIsNull(c)) return {};
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return Currency::fromScaled(impl_->scaledValue(c), -c.scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double v = impl_->floatingValue(c);
      const double ticks = v * static_cast<double>(Currency::kOne);
      // Checked after the multiplication, because a double within the integer range may leave it
      // once counted in ticks.
      if (!(std::fabs(ticks) < 9.2e18)) {
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(doubleText(v)));
      }
      return Currency::fromTicks(std::llround(ticks));
    }
    default: return Currency::parse(impl_->columnText(c));
  }
}

Param Statement::value(QStringView field) const {
  const Impl::Column& c = *impl_->column(field);
  if (impl_->columnIsNull(c)) return nullptr;
  const unsigned char* p = impl_->data(c);
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const std::int64_t v = impl_->scaledValue(c);
      const int decimals = -c.scale;
      if (decimals <= 0) return v;
      // A Currency holds the value exactly only within its own scale and range.
      std::int64_t ticks = 0;
      // The scale is compared first, so the index into the powers of ten cannot go negative; too
      // many decimals or an overflow falls through to exact text.
      if (decimals <= Currency::kScale &&
          !__builtin_mul_overflow(v, decimal::kPowersOfTen[Currency::kScale - decimals], &ticks)) {
        return Currency::fromTicks(ticks);
      }
      return scaledText(v, decimals, u'.');
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      // Seventeen significant digits give a double back whole.
      return QString::number(impl_->floatingValue(c), 'g', 17);
    case SQL_TYPE_DATE: {
      ISC_DATE v;
      std::memcpy(&v, p, sizeof v);
      unsigned y, m, d;
      master()->getUtilInterface()->decodeDate(v, &y, &m, &d);
      return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
    }
    case SQL_TYPE_TIME: {
      ISC_TIME v;
      std::memcpy(&v, p, sizeof v);
      return engineTime(v);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP v;
      std::memcpy(&v, p, sizeof v);
      unsigned y, m, d;
      master()->getUtilInterface()->decodeDate(v.timestamp_date, &y, &m, &d);
      // Built as text because a QTime counts milliseconds and would lose the fourth digit:
      // "2024-03-05 07:08:09.1234".
      return QStringLiteral("%1-%2-%3 ")
                 .arg(y, 4, 10, QLatin1Char('0'))
                 .arg(m, 2, 10, QLatin1Char('0'))
                 .arg(d, 2, 10, QLatin1Char('0')) +
             engineTime(v.timestamp_time);
    }
    default: return impl_->columnText(c);
  }
}

}  // namespace conversor::db
