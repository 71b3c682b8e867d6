#include "routines/UndoJournal.h"

#include <QCoreApplication>

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(UndoJournal)
};

constexpr int kChar = 14;
constexpr int kVarchar = 37;
constexpr int kCstring = 40;
constexpr int kBlob = 261;

// A record's text fits a string field when its table's widest record does:
// a string costs the engine far less than a blob. Else the blob fields.
// Kept narrow: the engine packs the whole declared width of a record's
// strings on every insert, used or not.
constexpr int kShortText = 1000;

const char* const kJournalDefinitions[][2] = {
    {"CONVERSOR_DIARIO", R"(CREATE TABLE CONVERSOR_DIARIO (
       ID           BIGINT NOT NULL,
       EXECUCAO     BIGINT NOT NULL,
       TABELA       VARCHAR(63) CHARACTER SET UTF8 NOT NULL,
       OPERACAO     CHAR(1) CHARACTER SET ASCII NOT NULL,
       CHAVE        VARCHAR(250) CHARACTER SET UTF8,
       ANTES        VARCHAR(1000) CHARACTER SET UTF8,
       DEPOIS       VARCHAR(1000) CHARACTER SET UTF8,
       ANTES_LONGO  BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
       DEPOIS_LONGO BLOB SUB_TYPE TEXT CHARACTER SET UTF8,
       CONSTRAINT PK_CONVERSOR_DIARIO PRIMARY KEY (ID)))"},
    {"IX_CONVERSOR_DIARIO_EXECUCAO", "CREATE INDEX IX_CONVERSOR_DIARIO_EXECUCAO ON CONVERSOR_DIARIO (EXECUCAO)"},
    {"CONVERSOR_DIARIO_EXECUCOES", R"(CREATE TABLE CONVERSOR_DIARIO_EXECUCOES (
       EXECUCAO     BIGINT NOT NULL,
       SITUACAO     VARCHAR(20) CHARACTER SET UTF8 NOT NULL,
       CONTINUA_DE  BIGINT,
       DESFEITA_POR BIGINT,
       CONSTRAINT PK_CONVERSOR_DIARIO_EXECUCOES PRIMARY KEY (EXECUCAO)))"},
    {"GEN_CONVERSOR_DIARIO", "CREATE GENERATOR GEN_CONVERSOR_DIARIO"},
};

bool found(db::Connection& db, const char* sql, const QString& name) {
  const db::Cursor cursor(db, QString::fromLatin1(sql), {name});
  return !cursor.eof();
}

bool pieceExists(db::Connection& db, const QString& name) {
  if (name.startsWith(u"GEN_"))
    return found(db, "SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?", name);
  if (name.startsWith(u"IX_")) return found(db, "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?", name);
  return found(db, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", name);
}

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString literal(const QString& text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

QString triggerName(const QString& table) { return QStringLiteral("CD$") + table.left(28); }

// The journal's text of these columns of `row`, as an expression.
QString piecesOf(const QString& row, const std::vector<const JournalColumn*>& columns) {
  QStringList parts;
  for (const JournalColumn* c : columns) parts << literal(c->name) + QStringLiteral(" || ") + journalPiece(row, *c);
  return parts.isEmpty() ? QStringLiteral("''") : parts.join(QStringLiteral(" || "));
}

// Each column that the update changed, as its piece of OLD or NEW.
QString changedPiecesOf(const QString& row, const std::vector<const JournalColumn*>& columns) {
  QStringList parts;
  for (const JournalColumn* c : columns)
    parts << QStringLiteral("IIF(OLD.%1 IS DISTINCT FROM NEW.%1, %2 || %3, '')")
                 .arg(quoted(c->name), literal(c->name), journalPiece(row, *c));
  return parts.join(QStringLiteral(" || "));
}

// The widest text a record of the table can give, in characters.
int widestText(db::Connection& db, const TableShape& shape) {
  int width = 0;
  db::Statement& length = db.statement(QStringLiteral(
      "SELECT COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) AS WIDTH FROM RDB$RELATION_FIELDS RF JOIN "
      "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = ? AND "
      "RF.RDB$FIELD_NAME = ?"));
  for (const JournalColumn& c : shape.columns) {
    if (!c.kept) continue;
    if (c.fieldType == kBlob) return kShortText + 1;
    int value = 40;
    if (c.fieldType == kChar || c.fieldType == kVarchar || c.fieldType == kCstring) {
      length.openSingleRow({shape.table, c.name});
      value = int(length.integer(u"WIDTH"));
    }
    width += int(c.name.size()) + 8 + value;
  }
  return width;
}

QString triggerDdl(db::Connection& db, const TableShape& shape) {
  std::vector<const JournalColumn*> all;
  std::vector<const JournalColumn*> keyColumns;
  for (const JournalColumn& c : shape.columns)
    if (c.kept) all.push_back(&c);
  for (const QString& k : shape.key)
    if (const JournalColumn* c = shape.column(k)) keyColumns.push_back(c);
  const bool keyed = !keyColumns.empty();
  const bool shortText = widestText(db, shape) <= kShortText;
  const QString before = shortText ? QStringLiteral("ANTES") : QStringLiteral("ANTES_LONGO");
  const QString after = shortText ? QStringLiteral("DEPOIS") : QStringLiteral("DEPOIS_LONGO");
  const QString textType = shortText ? QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(kShortText)
                                     : QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET UTF8");
  const QString insert = QStringLiteral(
                             "INSERT INTO CONVERSOR_DIARIO (ID, EXECUCAO, TABELA, OPERACAO, CHAVE, %1, %2) VALUES "
                             "(NEXT VALUE FOR GEN_CONVERSOR_DIARIO, :RUN_, %3, ")
                             .arg(before, after, literal(shape.table));
  const QString keyNew = keyed ? piecesOf(QStringLiteral("NEW"), keyColumns) : QStringLiteral("NULL");
  const QString keyOld = keyed ? piecesOf(QStringLiteral("OLD"), keyColumns) : QStringLiteral("NULL");
  QString anyChanged;
  {
    QStringList changes;
    for (const JournalColumn* c : all) changes << QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1").arg(quoted(c->name));
    anyChanged = changes.isEmpty() ? QStringLiteral("FALSE") : changes.join(QStringLiteral(" OR "));
  }
  // A keyed record is found again by its key: an update keeps what it
  // changed. A record without a key is found by all its values.
  const QString updateBefore = keyed ? changedPiecesOf(QStringLiteral("OLD"), all)
                                     : QStringLiteral("IIF(%1, %2, '')").arg(anyChanged, piecesOf(QStringLiteral("OLD"), all));
  const QString updateAfter = keyed ? changedPiecesOf(QStringLiteral("NEW"), all) : piecesOf(QStringLiteral("NEW"), all);
  return QStringLiteral(
             "CREATE TRIGGER %1 FOR %2 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32767 AS\n"
             "DECLARE RUN_ BIGINT;\n"
             "DECLARE BEFORE_ %3;\n"
             "BEGIN\n"
             "  RUN_ = RDB$GET_CONTEXT('USER_SESSION', 'CONVERSOR_DIARIO');\n"
             "  IF (RUN_ IS NULL) THEN EXIT;\n"
             "  IF (INSERTING) THEN\n"
             "    %4'I', %5, NULL, %6);\n"
             "  ELSE IF (UPDATING) THEN\n"
             "  BEGIN\n"
             "    BEFORE_ = %7;\n"
             "    IF (CHAR_LENGTH(BEFORE_) > 0) THEN\n"
             "      %4'U', %5, :BEFORE_, %8);\n"
             "  END\n"
             "  ELSE\n"
             "    %4'D', %9, %10, NULL);\n"
             "END")
      .arg(quoted(triggerName(shape.table)), quoted(shape.table), textType, insert, keyNew,
           piecesOf(QStringLiteral("NEW"), all), updateBefore, updateAfter, keyOld)
      .arg(piecesOf(QStringLiteral("OLD"), all));
}

}  // namespace

QString encodeJournal(const JournalValues& values) {
  QString text;
  for (const JournalValue& v : values) {
    text += v.column;
    if (!v.value) {
      text += u'-';
    } else {
      // The engine counts characters, not UTF-16 units.
      text += QStringLiteral("=%1:").arg(v.value->toUcs4().size()) + *v.value;
    }
  }
  return text;
}

JournalValues decodeJournal(const QString& text) {
  const QList<uint> chars = text.toUcs4();
  JournalValues values;
  qsizetype i = 0;
  const auto bad = [&text]() { return Error(Texts::tr("The journal holds a record it cannot read: %1").arg(text.left(200))); };
  while (i < chars.size()) {
    QString name;
    while (i < chars.size() && chars[i] != u'-' && chars[i] != u'=') name += QChar(char16_t(chars[i++]));
    if (i == chars.size() || name.isEmpty()) throw bad();
    if (chars[i] == u'-') {
      values.push_back({name, std::nullopt});
      ++i;
      continue;
    }
    ++i;
    qsizetype length = 0;
    bool digits = false;
    while (i < chars.size() && chars[i] >= u'0' && chars[i] <= u'9') {
      length = length * 10 + qsizetype(chars[i++] - u'0');
      digits = true;
    }
    if (!digits || i == chars.size() || chars[i] != u':' || i + 1 + length > chars.size()) throw bad();
    ++i;
    const QList<uint> value = chars.mid(i, length);
    values.push_back({name, QString::fromUcs4(reinterpret_cast<const char32_t*>(value.constData()), value.size())});
    i += length;
  }
  return values;
}

QString journalPiece(const QString& row, const JournalColumn& column) {
  const QString field = row + u'.' + quoted(column.name);
  // Strings and text blobs as they are (a CHAR with its blanks); anything
  // else as the engine writes it, which it reads back exactly.
  const bool text = column.fieldType == kChar || column.fieldType == kVarchar || column.fieldType == kCstring ||
                    column.fieldType == kBlob;
  const QString value = text ? field : QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(field);
  return QStringLiteral("COALESCE('=' || CHAR_LENGTH(%1) || ':' || %1, '-')").arg(value);
}

const JournalColumn* TableShape::column(const QString& name) const {
  for (const JournalColumn& c : columns)
    if (c.name == name) return &c;
  return nullptr;
}

TableShape tableShape(db::Connection& db, const QString& table) {
  TableShape shape{table, {}, {}};
  for (db::Cursor c(db,
                    QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, F.RDB$FIELD_TYPE AS FTYPE, "
                                   "F.RDB$FIELD_SUB_TYPE AS SUBTYPE, IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1) AS COMPUTED "
                                   "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                                   "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
                    {table});
       !c.eof(); c.next()) {
    if (c->integer(u"COMPUTED") != 0) continue;
    const int type = int(c->integer(u"FTYPE"));
    shape.columns.push_back({c->text(u"NAME"), type, type != kBlob || c->integer(u"SUBTYPE") == 1});
  }
  for (db::Cursor c(db,
                    QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) AS NAME FROM RDB$RELATION_CONSTRAINTS RC JOIN "
                                   "RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME WHERE "
                                   "RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY "
                                   "S.RDB$FIELD_POSITION"),
                    {table});
       !c.eof(); c.next())
    shape.key << c->text(u"NAME");
  return shape;
}

const std::vector<QString>& UndoJournal::tables() {
  // Every table a routine writes (the test over all routines compares every
  // table of the catalogue around a run and its undo).
  static const std::vector<QString> kTables = {
      QStringLiteral("IP_CAD_IPTU"),      QStringLiteral("IP_CAD_AREAS"),
      QStringLiteral("IP_CAD_AREA"),      QStringLiteral("IP_REL_AREAS"),
      QStringLiteral("IP_HIS_ALTERACOES"), QStringLiteral("IP_SECAO"),
      QStringLiteral("GR_CONTRIBUINTES"), QStringLiteral("FI_DIVIDA"),
      QStringLiteral("FI_PARCELA"),       QStringLiteral("FI_RECEITAS"),
      QStringLiteral("FI_ITENS"),         QStringLiteral("FI_ITENSRECEITAS"),
      QStringLiteral("FI_DVAT_PROCESSO"), QStringLiteral("FI_DVAT_PROCESSO_ALTERACOES"),
      QStringLiteral("GR_INDICEDESDO"),   QStringLiteral("LI_CNAE"),
      QStringLiteral("LI_CNAE_ATIVDESDO"), QStringLiteral("LI_MOBIL"),
      QStringLiteral("PT_MOVBEM"),        QStringLiteral("CADCONTATOS"),
  };
  return kTables;
}

bool UndoJournal::exists() {
  return pieceExists(db_, QStringLiteral("CONVERSOR_DIARIO")) &&
         pieceExists(db_, QStringLiteral("CONVERSOR_DIARIO_EXECUCOES"));
}

void UndoJournal::create() {
  QStringList ddl;
  for (const auto& [name, definition] : kJournalDefinitions)
    if (!pieceExists(db_, QString::fromLatin1(name))) ddl << QString::fromLatin1(definition);
  std::vector<TableShape> shapes;
  for (const QString& table : tables()) {
    if (found(db_, "SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?", triggerName(table))) continue;
    TableShape shape = tableShape(db_, table);
    if (!shape.columns.empty()) shapes.push_back(std::move(shape));
  }
  if (ddl.isEmpty() && shapes.empty()) return;
  // A trigger names the journal's table: made after it, in the same
  // transaction (the engine sees its own uncommitted tables there).
  db_.startTransaction();
  try {
    for (const QString& statement : ddl) db_.execute(statement);
    if (!shapes.empty() && !ddl.isEmpty()) {
      db_.commit();
      db_.startTransaction();
    }
    for (const TableShape& shape : shapes) db_.execute(triggerDdl(db_, shape));
    db_.commit();
  } catch (...) {
    if (db_.inTransaction()) db_.rollback();
    throw;
  }
}

void UndoJournal::recordRun(qint64 run, bool kept, qint64 resumedFrom) {
  db_.execute(QStringLiteral("INSERT INTO CONVERSOR_DIARIO_EXECUCOES (EXECUCAO, SITUACAO, CONTINUA_DE) VALUES (?, ?, ?)"),
              {std::int64_t(run), QString::fromLatin1(kept ? kJournalKept : kJournalNotKept),
               resumedFrom > 0 ? db::Param(std::int64_t(resumedFrom)) : db::Param(nullptr)});
}

UndoJournal::RunJournalState UndoJournal::state(qint64 run) {
  RunJournalState result;
  db::Statement& select = db_.statement(QStringLiteral(
      "SELECT SITUACAO, DESFEITA_POR, CONTINUA_DE, (SELECT COUNT(*) FROM CONVERSOR_DIARIO D WHERE D.EXECUCAO = "
      "E.EXECUCAO) AS REGISTROS FROM CONVERSOR_DIARIO_EXECUCOES E WHERE E.EXECUCAO = ?"));
  const db::Cursor cursor(select, {std::int64_t(run)});
  if (cursor.eof()) return result;
  result.state = cursor->text(u"SITUACAO");
  result.records = cursor->integer(u"REGISTROS");
  result.undoneBy = cursor->integer(u"DESFEITA_POR");
  result.resumedFrom = cursor->integer(u"CONTINUA_DE");
  return result;
}

qint64 UndoJournal::forgetBefore(const QString& before) {
  const QString runs = QStringLiteral("SELECT ID FROM CONVERSOR_EXECUCOES WHERE INICIO < CAST(? AS DATE)");
  db_.startTransaction();
  try {
    db::Statement& count = db_.statement(QStringLiteral("SELECT COUNT(*) AS N FROM CONVERSOR_DIARIO WHERE EXECUCAO IN (") +
                                         runs + u')');
    count.openSingleRow({before});
    const qint64 records = count.integer(u"N");
    db_.execute(QStringLiteral("DELETE FROM CONVERSOR_DIARIO WHERE EXECUCAO IN (") + runs + u')', {before});
    db_.execute(QStringLiteral("UPDATE CONVERSOR_DIARIO_EXECUCOES SET SITUACAO = ? WHERE SITUACAO = ? AND EXECUCAO IN (") +
                    runs + u')',
                {QString::fromLatin1(kJournalForgotten), QString::fromLatin1(kJournalKept), before});
    db_.commit();
    return records;
  } catch (...) {
    if (db_.inTransaction()) db_.rollback();
    throw;
  }
}

JournalSession::JournalSession(db::Connection& db, qint64 run) : db_(db) {
  if (run == 0) return;
  db_.statement(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'CONVERSOR_DIARIO', ?) AS SET_ FROM RDB$DATABASE"))
      .openSingleRow({QString::number(run)});
  set_ = true;
}

JournalSession::~JournalSession() {
  if (!set_) return;
  try {
    db_.statement(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'CONVERSOR_DIARIO', NULL) AS SET_ FROM "
                                 "RDB$DATABASE"))
        .openSingleRow();
  } catch (...) {
    // An attachment that is gone took its context with it.
  }
}

}  // namespace conversor
