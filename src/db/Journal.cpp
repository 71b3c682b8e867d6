#include "db/Journal.h"

#include <QCoreApplication>
#include <algorithm>

#include "db/BlockPart.h"

namespace conversor::db {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(UndoJournal)
};

constexpr int kChar = 14;
constexpr int kVarchar = 37;
constexpr int kCstring = 40;
constexpr int kBlob = 261;

// A part's journal text, and each piece of a record, is a string while it
// fits one; a record of a table that a string may not hold (a text blob, a
// long note) is kept as a blob of its own. A string costs the engine far
// less than a blob, and the widths are kept so that no expression of the
// journal can pass the engine's longest string (32,765 bytes, 8,191
// characters of UTF8): a concatenation that could is made a blob.
constexpr int kJournalText = 4000;

QString literal(const QString& text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

// A piece of text as the records hold it: "-" for NULL, else its length
// and the text.
QString piece(const std::optional<QString>& text) {
  if (!text) return QStringLiteral("-");
  // The engine counts characters, not UTF-16 units.
  return QStringLiteral("=%1:").arg(text->toUcs4().size()) + *text;
}

// Ends a record's list of columns (its key, its values before and after):
// no name holds it, and a value's length tells where the value ends.
constexpr char16_t kListEnd = u'|';

QString pieceExpression(const QString& value) {
  return QStringLiteral("COALESCE('=' || CHAR_LENGTH(%1) || ':' || %1, '-')").arg(value);
}

// Reads pieces out of a text, in characters.
class PieceReader {
 public:
  explicit PieceReader(const QString& text) : text_(text), chars_(text.toUcs4()) {}
  bool atEnd() const { return i_ >= chars_.size(); }

  // Columns up to the list's end mark, or the text's end.
  JournalValues list(bool marked) {
    JournalValues values;
    while (!atEnd() && !(marked && chars_[i_] == kListEnd)) {
      QString name = this->name();
      values.push_back({std::move(name), value()});
    }
    if (marked) {
      if (atEnd()) throw bad();
      ++i_;
    }
    return values;
  }

  QString name() {
    QString name;
    while (i_ < chars_.size() && chars_[i_] != u'-' && chars_[i_] != u'=' && chars_[i_] != u'#' && chars_[i_] != u'~' && chars_[i_] != kListEnd)
      name += QChar(char16_t(chars_[i_++]));
    if (name.isEmpty()) throw bad();
    return name;
  }

  std::optional<QString> value() {
    if (atEnd()) throw bad();
    if (chars_[i_] == u'-') {
      ++i_;
      return std::nullopt;
    }
    if (chars_[i_] == u'~') {
      const qsizetype end = chars_.indexOf(uint(u';'), i_ + 1);
      if (end < 0) throw bad();
      const QList<uint> value = chars_.mid(i_ + 1, end - i_ - 1);
      i_ = end + 1;
      return QString::fromUcs4(reinterpret_cast<const char32_t*>(value.constData()), value.size());
    }
    if (chars_[i_] != u'=' && chars_[i_] != u'#') throw bad();
    const bool inBytes = chars_[i_] == u'#';
    ++i_;
    qsizetype length = 0;
    bool digits = false;
    while (i_ < chars_.size() && chars_[i_] >= u'0' && chars_[i_] <= u'9') {
      length = length * 10 + qsizetype(chars_[i_++] - u'0');
      digits = true;
    }
    if (!digits || i_ == chars_.size() || chars_[i_] != u':') throw bad();
    ++i_;
    if (inBytes) {
      // As many characters as make that many UTF-8 bytes.
      qsizetype characters = 0;
      for (qsizetype bytes = 0; bytes < length; ++characters) {
        if (i_ + characters >= chars_.size()) throw bad();
        const uint c = chars_[i_ + characters];
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes > length) throw bad();
      }
      length = characters;
    }
    if (i_ + length > chars_.size()) throw bad();
    const QList<uint> value = chars_.mid(i_, length);
    i_ += length;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(value.constData()), value.size());
  }

 private:
  Error bad() const { return Error(Texts::tr("The journal holds a record it cannot read: %1").arg(text_.left(200))); }

  const QString& text_;
  QList<uint> chars_;
  qsizetype i_ = 0;
};

// The journal's text of these columns of `row`, as an expression.
QString piecesOf(const QString& row, const std::vector<const JournalColumn*>& columns) {
  QStringList parts;
  for (const JournalColumn* c : columns) parts << literal(c->name) + QStringLiteral(" || ") + journalPiece(row, *c);
  return parts.isEmpty() ? QStringLiteral("''") : parts.join(QStringLiteral(" || "));
}

// The widest text the columns can give, in characters.
int widestText(const std::vector<const JournalColumn*>& columns) {
  int width = 0;
  for (const JournalColumn* c : columns) {
    if (c->fieldType == kBlob) return kJournalText + 1;
    width += int(c->name.size()) + 8 + (c->width > 0 ? c->width : 64);
  }
  return width;
}

}  // namespace

QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString encodeJournal(const JournalValues& values) {
  QString text;
  for (const JournalValue& v : values) text += v.column + piece(v.value);
  return text;
}

JournalValues decodeJournal(const QString& text) { return PieceReader(text).list(false); }

std::vector<JournalRecord> decodeJournalRecords(const QString& text) {
  PieceReader reader(text);
  std::vector<JournalRecord> records;
  while (!reader.atEnd()) {
    JournalRecord record;
    record.table = reader.value().value_or(QString());
    const QString operation = reader.value().value_or(QString());
    record.operation = operation.isEmpty() ? QChar() : operation.front();
    record.key = reader.list(true);
    record.before = reader.list(true);
    record.after = reader.list(true);
    if (record.table.isEmpty() || !QStringLiteral("IUD").contains(record.operation))
      throw Error(Texts::tr("The journal holds a record it cannot read: %1").arg(text.left(200)));
    records.push_back(std::move(record));
  }
  return records;
}

QString encodeJournalRecords(const std::vector<JournalRecord>& records) {
  QString text;
  for (const JournalRecord& r : records)
    text += piece(r.table) + piece(QString(r.operation)) + encodeJournal(r.key) + kListEnd + encodeJournal(r.before) +
            kListEnd + encodeJournal(r.after) + kListEnd;
  return text;
}

QString journalPiece(const QString& row, const JournalColumn& column) {
  const QString field = row.isEmpty() ? quotedName(column.name) : row + u'.' + quotedName(column.name);
  // Strings and text blobs as they are (a CHAR with its blanks); anything
  // else as the engine writes it, which it reads back exactly: a text of
  // its own with no ';', so ended by one rather than told its length.
  const bool text = column.fieldType == kChar || column.fieldType == kVarchar || column.fieldType == kCstring ||
                    column.fieldType == kBlob;
  if (!text) return QStringLiteral("COALESCE('~' || CAST(%1 AS VARCHAR(64) CHARACTER SET ASCII) || ';', '-')").arg(field);
  if (column.utf8 && column.fieldType != kBlob)
    return QStringLiteral("COALESCE('#' || OCTET_LENGTH(%1) || ':' || %1, '-')").arg(field);
  return pieceExpression(field);
}

const JournalColumn* TableShape::column(const QString& name) const {
  for (const JournalColumn& c : columns)
    if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

const TableShape& tableShape(Connection& db, const QString& table) {
  auto& shapes = db.tableShapes();
  if (const auto found = shapes.constFind(table); found != shapes.cend()) return **found;
  auto shape = std::make_shared<TableShape>(TableShape{table, {}, {}});
  for (Cursor c(db,
                QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, F.RDB$FIELD_TYPE AS FTYPE, "
                               "F.RDB$FIELD_SUB_TYPE AS SUBTYPE, IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1) AS COMPUTED, "
                               "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) AS WIDTH, "
                               "IIF(F.RDB$CHARACTER_SET_ID IN (3, 4), 1, 0) AS UTF8 "
                               "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                               "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
                {table});
       !c.eof(); c.next()) {
    if (c->integer(u"COMPUTED") != 0) continue;
    const int type = int(c->integer(u"FTYPE"));
    const bool text = type == kChar || type == kVarchar || type == kCstring;
    shape->columns.push_back({c->text(u"NAME"), type, text ? int(c->integer(u"WIDTH")) : 0,
                              c->integer(u"UTF8") == 1, type != kBlob || c->integer(u"SUBTYPE") == 1});
  }
  for (Cursor c(db,
                QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) AS NAME FROM RDB$RELATION_CONSTRAINTS RC JOIN "
                               "RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME WHERE "
                               "RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY "
                               "S.RDB$FIELD_POSITION"),
                {table});
       !c.eof(); c.next())
    shape->key << c->text(u"NAME");
  return **shapes.insert(table, std::move(shape));
}

namespace {

// A write's columns, their expressions, and both as assignments.
struct ValueTexts {
  QStringList columns, expressions, assignments;
};
ValueTexts texts(const Write::Values& values) {
  ValueTexts made;
  for (const auto& [column, expression] : values) {
    made.columns << column;
    made.expressions << expression;
    made.assignments << column + QStringLiteral(" = ") + expression;
  }
  return made;
}

QString plainText(Write::Kind kind, const QString& table, const Write::Values& values, const QString& condition,
                  const QString& source, const QString& on) {
  const auto [columns, expressions, assignments] = texts(values);
  switch (kind) {
    case Write::Kind::Insert:
      if (values.empty()) return QStringLiteral("insert into %1 default values").arg(table);
      return QStringLiteral("insert into %1 (%2) values (%3)")
          .arg(table, columns.join(QStringLiteral(", ")), expressions.join(QStringLiteral(", ")));
    case Write::Kind::Delete:
      return condition.isEmpty() ? QStringLiteral("delete from %1").arg(table)
                                 : QStringLiteral("delete from %1 where %2").arg(table, condition);
    case Write::Kind::Update:
      // A merge is driven by its source, where an update walks its table.
      if (!source.isEmpty())
        return QStringLiteral("merge into %1 T using %2 on %3 when matched and (%4) then update set %5")
            .arg(table, source, on, condition, assignments.join(QStringLiteral(", ")));
      return QStringLiteral("update %1 set %2 where %3").arg(table, assignments.join(QStringLiteral(", ")), condition);
  }
  return {};
}

}  // namespace

Write::Write(Kind kind, QString table, Values values, QString condition, QString source, QString on)
    : kind_(kind),
      table_(std::move(table)),
      values_(std::move(values)),
      condition_(std::move(condition)),
      source_(std::move(source)),
      on_(std::move(on)),
      plain_(plainText(kind_, table_, values_, condition_, source_, on_)) {}

Write Write::insert(QString table, Values values) { return {Kind::Insert, std::move(table), std::move(values), {}}; }

Write Write::update(QString table, Values assignments, QString condition) {
  return {Kind::Update, std::move(table), std::move(assignments), std::move(condition)};
}

Write Write::remove(QString table, QString condition) { return {Kind::Delete, std::move(table), {}, std::move(condition)}; }

Write Write::drivenBy(QString source, QString on) const {
  return {kind_, table_, values_, condition_, std::move(source), std::move(on)};
}

Write Write::returning(QString values, QString into) const {
  Write made = *this;
  made.returning_ = std::move(values);
  made.into_ = std::move(into);
  made.plain_ = NamedStatement(made.plain_.text() + QStringLiteral(" returning %1 into %2").arg(made.returning_, made.into_));
  return made;
}

QString journalVariables() {
  return QStringLiteral("DECLARE J$T VARCHAR(%1) CHARACTER SET UTF8 = '';\nDECLARE J$N INTEGER = 0;\n"
                        "DECLARE J$L INTEGER = 0;\nDECLARE J$D CHAR(8) CHARACTER SET OCTETS;\n")
      .arg(kJournalText);
}

QString journalFlush(qint64 run, const QString& text, const QString& count) {
  return QStringLiteral("IF (%2 > 0) THEN INSERT INTO CONVERSOR_DIARIO (ID, EXECUCAO, REGISTROS, TEXTO) VALUES "
                        "(NEXT VALUE FOR GEN_CONVERSOR_DIARIO, %1, :%2, :%3);\n")
      .arg(run)
      .arg(count, text);
}

int journalTextWidth() { return kJournalText; }

QString Write::journaled(Connection& db, int step, QString& variables) const {
  const TableShape& shape = tableShape(db, table_);
  if (shape.columns.empty()) throw DatabaseError(Texts::tr("Table unknown: %1").arg(table_));
  std::vector<const JournalColumn*> keyColumns, all, set;
  for (const QString& k : shape.key)
    if (const JournalColumn* c = shape.column(k)) keyColumns.push_back(c);
  for (const JournalColumn& c : shape.columns)
    if (c.kept) all.push_back(&c);
  // A record the run inserted is taken back by its key: the rest of its
  // values only tell whether it changed since, which its key (kept once)
  // and its text blobs (a history's note) are not kept for.
  const auto inKey = [&keyColumns](const JournalColumn* c) {
    return std::find(keyColumns.begin(), keyColumns.end(), c) != keyColumns.end();
  };
  for (const auto& value : values_)
    if (const JournalColumn* c = shape.column(value.first);
        c != nullptr && c->kept && !(kind_ == Kind::Insert && (c->fieldType == kBlob || inKey(c))))
      set.push_back(c);
  const bool keyed = !keyColumns.empty();
  // What a record's values are kept of: the columns the write sets, or all
  // of them where the values are the record's only name.
  const std::vector<const JournalColumn*>& kept = kind_ == Kind::Delete || !keyed ? all : set;
  const QString operation = kind_ == Kind::Insert ? QStringLiteral("I") : kind_ == Kind::Update ? QStringLiteral("U") : QStringLiteral("D");
  const QString head = literal(piece(table_) + piece(operation));
  // The widest text each piece can take, known from the catalogue: the
  // variables are declared that wide and no wider (the engine clears and
  // moves their whole width at every statement), and the part's text is
  // kept as a row of the journal before a record could overflow it, without
  // counting its characters.
  const int keyWidth = std::max(widestText(keyColumns), 1);
  const int keptWidth = std::max(widestText(kept), 1);
  const int recordWidth = int(head.size()) + keyWidth + 2 * keptWidth + 3;
  const bool longText = recordWidth > kJournalText;
  const QString k = QStringLiteral("J$K%1").arg(step);
  const QString b = QStringLiteral("J$B%1").arg(step);
  const QString a = QStringLiteral("J$A%1").arg(step);
  const auto declared = [longText](int width) {
    return longText ? QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET UTF8")
                    : QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(width);
  };
  variables += QStringLiteral("DECLARE %1 %2;\n").arg(k, declared(keyWidth));
  if (kind_ != Kind::Insert) variables += QStringLiteral("DECLARE %1 %2;\n").arg(b, declared(keptWidth));
  if (kind_ != Kind::Delete) variables += QStringLiteral("DECLARE %1 %2;\n").arg(a, declared(keptWidth));
  const QString record = QStringLiteral("%1 || %2 || '|' || %3 || '|' || %4 || '|'")
                             .arg(head, u':' + k, kind_ == Kind::Insert ? QStringLiteral("''") : u':' + b,
                                  kind_ == Kind::Delete ? QStringLiteral("''") : u':' + a);
  const QString flush = journalFlush(db.journalRun()) + QStringLiteral("J$T = '';\nJ$N = 0;\nJ$L = 0;\n");
  // A record too long for the part's text is a row of its own, after what
  // the text held.
  const QString keep =
      longText ? flush + QStringLiteral("INSERT INTO CONVERSOR_DIARIO (ID, EXECUCAO, REGISTROS, TEXTO) VALUES "
                                        "(NEXT VALUE FOR GEN_CONVERSOR_DIARIO, %1, 1, %2);\n")
                             .arg(db.journalRun())
                             .arg(record)
               : QStringLiteral("IF (J$L > %1) THEN BEGIN\n%2END\nJ$T = J$T || %3;\nJ$N = J$N + 1;\nJ$L = J$L + %4;\n")
                     .arg(kJournalText - recordWidth)
                     .arg(flush, record)
                     .arg(recordWidth);
  const auto [columns, expressions, assignments] = texts(values_);
  const QString keyText = keyed ? piecesOf(QString(), keyColumns) : QStringLiteral("''");
  if (kind_ == Kind::Insert) {
    const QString given = returning_.isEmpty() ? QString() : returning_ + QStringLiteral(", ");
    const QString givenInto = into_.isEmpty() ? QString() : into_ + QStringLiteral(", ");
    const QString inserted = values_.empty() ? QStringLiteral("DEFAULT VALUES")
                                             : QStringLiteral("(%1) VALUES (%2)")
                                                   .arg(columns.join(QStringLiteral(", ")), expressions.join(QStringLiteral(", ")));
    return QStringLiteral("INSERT INTO %1 %2 RETURNING %3%4, %5 INTO %6:%7, :%8;\n")
               .arg(table_, inserted, given, keyText, piecesOf(QString(), kept), givenInto, k, a) +
           keep;
  }
  // The records are found as the plain statement finds them, then each is
  // written by its record key.
  const QString row = source_.isEmpty() ? table_ : QStringLiteral("T");
  // Driven by its source, as the merge is: a left join keeps the source
  // the outer side whatever the engine would choose, and the few records it
  // leads to are found by their keys instead of walking the table.
  const QString from =
      source_.isEmpty() ? table_ : QStringLiteral("%1 LEFT JOIN %2 T ON %3").arg(source_, table_, on_);
  const QString target = source_.isEmpty() ? table_ : table_ + QStringLiteral(" T");
  QString text = QStringLiteral("FOR SELECT %1.RDB$DB_KEY, %2, %3 FROM %4 WHERE %5 INTO :J$D, :%6, :%7 DO BEGIN\n")
                     .arg(row, keyed ? piecesOf(row, keyColumns) : QStringLiteral("''"), piecesOf(row, kept), from,
                          condition_.isEmpty() ? QStringLiteral("1 = 1")
                          : source_.isEmpty()  ? condition_
                                               : QStringLiteral("T.RDB$DB_KEY IS NOT NULL AND (%1)").arg(condition_),
                          k, b);
  if (kind_ == Kind::Delete) {
    text += QStringLiteral("DELETE FROM %1 WHERE %2.RDB$DB_KEY = :J$D;\n").arg(target, row);
  } else {
    text += QStringLiteral("UPDATE %1 SET %2 WHERE %3.RDB$DB_KEY = :J$D RETURNING %4 INTO :%5;\n")
                .arg(target, assignments.join(QStringLiteral(", ")), row, piecesOf(QStringLiteral("NEW"), kept), a);
  }
  return text + keep + QStringLiteral("END\n");
}

void write(Connection& db, const Write& write, const NamedParams& values) {
  if (db.journalRun() == 0) return execute(db, write.plain(), values);
  // The inputs typed as the plain statement's markers are.
  const QStringList types = db.statement(write.plain().sql()).inputTypes();
  const Params ordered = write.plain().params(values);
  BlockPart part;
  QStringList declared;
  const std::vector<qsizetype>& order = write.plain().order();
  for (std::size_t marker = 0; marker < order.size(); ++marker) {
    const QString& name = write.plain().names()[order[marker]];
    if (declared.contains(name)) continue;
    declared << name;
    part.input(name, types[qsizetype(marker)], ordered[marker]);
  }
  part.write(write);
  execute(db, part);
}

}  // namespace conversor::db
