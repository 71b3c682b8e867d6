/*
 * Turns a text with :NAME inputs into one with ? markers, in one left-to-right scan made when the
 * statement is constructed. Literals, quoted identifiers and comments are copied across untouched.
 * The scan leaves a list of names and, per marker, an index into it; each run lays its values out
 * from these two and never scans the text again.
 */
#include "db/NamedStatement.h"

#include <stdexcept>

namespace conversor::db {

namespace {

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool isNameCharacter(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'; }

// Where the literal or comment that starts at `at` ends (just past it), or
// `at` itself when none starts there.
qsizetype pastQuoted(const QString& text, qsizetype at) {
  const qsizetype size = text.size();
  const QChar c = text[at];
  // 'text' and "identifier", a doubled quote standing for itself.
  if (c == u'\'' || c == u'"') {
    for (qsizetype i = at + 1; i < size; ++i) {
      if (text[i] != c) continue;
      if (i + 1 < size && text[i + 1] == c) {
        ++i;
        continue;
      }
      return i + 1;
    }
    // An unclosed quote takes the rest of the text, so a :NAME or ? after it is copied and not
    // read as an input.
    return size;
  }
  // q'{text}': the literal ends at the closing mark and a quote.
  if ((c == u'q' || c == u'Q') && at + 2 < size && text[at + 1] == u'\'' &&
      (at == 0 || !isNameCharacter(text[at - 1]))) {
    // A bracket closes with its partner, another mark with itself: q'!it's!' ends at !' and the
    // quote inside stays text.
    const QChar open = text[at + 2];
    const QChar close = open == u'(' ? u')' : open == u'[' ? u']' : open == u'{' ? u'}' : open == u'<' ? u'>' : open;
    for (qsizetype i = at + 3; i + 1 < size; ++i)
      if (text[i] == close && text[i + 1] == u'\'') return i + 2;
    return size;
  }
  if (c == u'-' && at + 1 < size && text[at + 1] == u'-') {
    const qsizetype end = text.indexOf(u'\n', at);
    return end < 0 ? size : end + 1;
  }
  if (c == u'/' && at + 1 < size && text[at + 1] == u'*') {
    const qsizetype end = text.indexOf(QStringLiteral("*/"), at + 2);
    return end < 0 ? size : end + 2;
  }
  return at;
}

}  // namespace

NamedStatement::NamedStatement(QString text) : text_(std::move(text)) {
  sql_.reserve(text_.size());
  qsizetype i = 0;
  while (i < text_.size()) {
    // Tested before the markers, so that a ? or a colon inside a literal or comment never reaches
    // the tests below.
    if (const qsizetype past = pastQuoted(text_, i); past != i) {
      sql_ += QStringView(text_).sliced(i, past - i);
      i = past;
      continue;
    }
    const QChar c = text_[i];
    if (c == u'?')
      throw std::invalid_argument("a positional marker in a statement with named inputs: " + text_.toStdString());
    if (c == u':' && i + 1 < text_.size() && isAsciiLetter(text_[i + 1])) {
      qsizetype end = i + 1;
      while (end < text_.size() && isNameCharacter(text_[end])) ++end;
      const QString name = text_.sliced(i + 1, end - i - 1).toUpper();
      // A repeated name shares one entry but adds a marker: ":a + :B + :A" gives the names A, B
      // and the order 0, 1, 0.
      qsizetype index = names_.indexOf(name);
      if (index < 0) {
        index = names_.size();
        names_ << name;
      }
      order_.push_back(index);
      sql_ += u'?';
      i = end;
      continue;
    }
    sql_ += c;
    ++i;
  }
}

Params NamedStatement::params(const NamedParams& values) const {
  std::vector<const Param*> byName(std::size_t(names_.size()), nullptr);
  for (const Named& value : values) {
    // When a name is given twice, the later value wins.
    const qsizetype index = names_.indexOf(value.name.toUpper());
    if (index >= 0) byName[std::size_t(index)] = &value.value;
  }
  // Checked before the layout below, which follows each pointer without a test.
  for (qsizetype n = 0; n < names_.size(); ++n)
    if (byName[std::size_t(n)] == nullptr)
      throw std::invalid_argument("no value for :" + names_[n].toStdString() + " in: " + text_.toStdString());
  Params params;
  params.reserve(order_.size());
  for (const qsizetype index : order_) params.push_back(*byName[std::size_t(index)]);
  return params;
}

void execute(Connection& db, const NamedStatement& statement, const NamedParams& values) {
  db.execute(statement.sql(), statement.params(values));
}

}  // namespace conversor::db
