/*
 * Builds the text and the parameters of EXECUTE BLOCK statements from parts (inputs, declarations
 * and statements), and packs several parts into one block. A part is filled by chained calls, then
 * run alone through execute() or handed to a window. The window needs fits() to say yes before
 * add(); send() then runs the parts in the order added, each in a numbered slot that calls the
 * sub-procedure of its shape. Under a journal run, parts that hold writes get a second form of
 * their text, which also gathers a journal. Shapes, type sizes and finished layouts are kept for
 * reuse.
 */
#include "db/BlockPart.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "db/Reads.h"

namespace conversor::db {

namespace {

const QString& foldedTypeOf(const BlockInput& input) {
  return input.foldedType.isEmpty() ? input.type : input.foldedType;
}

}  // namespace

// The order of these calls is the order of the block's ? marks and of params(). Like the other
// calls that change a part, this one drops the cached shape, or shape() would go on describing the
// part as it was.
BlockPart& BlockPart::input(QString name, QString type, Param value, QString foldedType) {
  shape_.clear();
  inputs_.push_back({std::move(name), std::move(type), std::move(value), std::move(foldedType)});
  return *this;
}

BlockPart& BlockPart::variable(const QString& declaration) {
  shape_.clear();
  variables_ += declaration;
  if (!declaration.endsWith(u'\n')) variables_ += u'\n';
  return *this;
}

// The text is kept twice: in statements_ for the plain block, and in steps_, from which the
// journaled text is made. Text after text joins the last step, text after a write opens a new one,
// so the steps keep the order of the calls. No semicolon or line break is added here.
BlockPart& BlockPart::statements(const QString& text) {
  shape_.clear();
  statements_ += text;
  if (!steps_.empty() && !steps_.back().write) {
    steps_.back().text += text;
  } else {
    steps_.push_back({text, nullptr});
  }
  return *this;
}

BlockPart& BlockPart::write(const Write& write) {
  shape_.clear();
  statements_ += write.text() + QStringLiteral(";\n");
  // The step owns a copy of the write, shared by copies of this part and by parts that append it.
  steps_.push_back({{}, std::make_shared<const Write>(write)});
  return *this;
}

BlockPart& BlockPart::write(const std::vector<Write>& writes) {
  for (const Write& w : writes) write(w);
  return *this;
}

// The other's inputs follow this part's own. Nothing is renamed or merged: an input that both
// parts hold is there twice.
BlockPart& BlockPart::append(const BlockPart& other) {
  shape_.clear();
  inputs_.insert(inputs_.end(), other.inputs_.begin(), other.inputs_.end());
  variables_ += other.variables_;
  statements_ += other.statements_;
  steps_.insert(steps_.end(), other.steps_.begin(), other.steps_.end());
  return *this;
}

bool BlockPart::journaled(Connection& db) const {
  return db.journalRun() != 0 && std::any_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.write != nullptr; });
}

// The journaled writes are made here only for the declarations they add to `variables`; their text
// is dropped. Writes are numbered from 1, plain text not counted, exactly as in statementText(),
// so that declarations and statements belong together.
QString BlockPart::variables(Connection& db) const {
  if (!journaled(db)) return variables_;
  QString variables = variables_ + journalVariables();
  int step = 0;
  for (const Step& s : steps_)
    if (s.write) s.write->journaled(db, ++step, variables);
  return variables;
}

// With keepText the journal text is flushed at the end of the statements. Without it the text
// stays in the J$ variables, for a window's procedure to return to its caller.
QString BlockPart::statementText(Connection& db, bool keepText) const {
  if (!journaled(db)) return statements_;
  QString text, variables;
  int step = 0;
  for (const Step& s : steps_) text += s.write ? s.write->journaled(db, ++step, variables) : s.text;
  return keepText ? text + journalFlush(db.journalRun()) : text;
}

QString BlockPart::block(Connection& db) const {
  if (!journaled(db)) return block();
  // A row's part has the same shape row after row: its block is made once.
  // The shape names the inputs' folded types; the block declares their own.
  QString key = shape();
  for (const BlockInput& input : inputs_) key += u'\x1f' + input.type;
  // A reference into the connection's own hash: nothing called while the block is made may add to
  // that hash.
  QString& made = db.journaledBlocks()[key];
  if (made.isEmpty()) made = block(variables(db), statementText(db));
  return made;
}

QString BlockPart::block() const { return block(variables_, statements_); }

// Two inputs A INTEGER and B DATE give "EXECUTE BLOCK (A INTEGER = ?, B DATE = ?) AS"; with no
// inputs the parentheses are left out.
QString BlockPart::block(const QString& variables, const QString& statements) const {
  QString text = QStringLiteral("EXECUTE BLOCK ");
  if (!inputs_.empty()) {
    text += u'(';
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      if (i > 0) text += QStringLiteral(", ");
      text += inputs_[i].name + u' ' + inputs_[i].type + QStringLiteral(" = ?");
    }
    text += QStringLiteral(") ");
  }
  return text + QStringLiteral("AS\n") + variables + QStringLiteral("BEGIN\n") + statements + QStringLiteral("END");
}

Params BlockPart::params() const {
  Params params;
  params.reserve(inputs_.size());
  for (const BlockInput& input : inputs_) params.push_back(input.value);
  return params;
}

// Values are left out, so rows that differ only in their values share a shape. The control
// characters keep neighbouring fields apart, and since even an empty part gets two of them, an
// empty shape_ can only mean "not made yet". The reference holds until the part is changed or goes
// away.
const QString& BlockPart::shape() const {
  if (shape_.isEmpty()) {
    for (const BlockInput& input : inputs_) shape_ += input.name + u' ' + foldedTypeOf(input) + u'\x1f';
    shape_ += u'\x1e' + variables_ + u'\x1e' + statements_;
  }
  return shape_;
}

void execute(Connection& db, const BlockPart& part) { executeBlock(db, part.block(db), part.params()); }

// Adds nothing but the size of a shape not met before, which slotsFor() needs: a shape never
// measured here would count as 0 bytes.
bool BlockWindow::fits(const BlockPart& part) {
  QStringList shapes = shapes_;
  if (!shapes.contains(part.shape())) {
    if (shapes.size() >= kShapes) return false;
    shapes << part.shape();
    if (!shapeBytes_.contains(part.shape())) {
      int bytes = 0;
      for (const BlockInput& input : part.inputs()) bytes += inputBytes(foldedTypeOf(input));
      shapeBytes_.insert(part.shape(), bytes);
    }
  }
  // A new shape widens every slot and so may lower their number. With 10 parts held and a shape
  // that brings 12 slots down to 10, the answer is no, and the window has to be sent first.
  return int(parts_.size()) < slotsFor(shapes);
}

int BlockWindow::slotsFor(const QStringList& shapes) {
  // Each slot's kind (a SMALLINT), then the inputs of every shape: those
  // two shapes share are counted twice, which errs on the narrow side.
  int slotBytes = inputBytes(QStringLiteral("SMALLINT"));
  for (const QString& shape : shapes) slotBytes += shapeBytes_.value(shape);
  // A slot wider than the whole message still gives one slot, so that a single part can go out.
  return std::clamp(kMessageBytes / std::max(slotBytes, 1), 1, slots_);
}

// What a type takes in a message: its data, aligned, and the null flag
// that follows every input. A type named after a column is asked of the
// catalogue; a character set of one byte a character is told by its name,
// any other is taken at UTF8's four.
int BlockWindow::inputBytes(const QString& type) {
  // Each type is worked out once and then remembered, so the catalogue is asked once for a column.
  if (const auto found = typeBytes_.constFind(type); found != typeBytes_.cend()) return *found;
  static const QRegularExpression text(QStringLiteral("^\\s*(VAR)?CHAR(ACTER)?\\s*\\(\\s*(\\d+)\\s*\\)(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression singleByte(QStringLiteral("CHARACTER\\s+SET\\s+(NONE|OCTETS|ASCII|WIN125\\d|ISO8859_\\d+)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression column(QStringLiteral("^\\s*TYPE\\s+OF\\s+COLUMN\\s+(\\w+)\\.(\\w+)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
  int data = 8;  // numbers, dates and times, a blob's id
  if (const QRegularExpressionMatch match = text.match(type); match.hasMatch()) {
    const int characters = match.captured(3).toInt();
    // The 2 is a VARCHAR's length word, counted for CHAR as well. VARCHAR(10) CHARACTER SET
    // WIN1252 takes 10 + 2 = 12; without a character set it takes 10 * 4 + 2 = 42.
    data = characters * (singleByte.match(match.captured(4)).hasMatch() ? 1 : 4) + 2;
  } else if (const QRegularExpressionMatch named = column.match(type); named.hasMatch()) {
    const std::optional<QStringList> found = firstTexts(
        db_,
        QStringLiteral("select f.RDB$FIELD_LENGTH as LEN, f.RDB$FIELD_TYPE as KIND from RDB$RELATION_FIELDS r "
                       "join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                       "where r.RDB$RELATION_NAME = ? and r.RDB$FIELD_NAME = ?"),
        {named.captured(1).toUpper(), named.captured(2).toUpper()}, {u"LEN", u"KIND"});
    // A column the catalogue does not know is refused by the engine itself.
    if (found) {
      constexpr int kVarying = 37;
      constexpr int kBlob = 261;
      const int kind = found->at(1).toInt();
      // The catalogue's length is in bytes already, so no character set factor applies.
      data = kind == kBlob ? 8 : found->at(0).toInt() + (kind == kVarying ? 2 : 0);
    }
  }
  // Rounded up to a multiple of 8, then the null flag: 12 becomes 16 + 2 = 18, and 42 becomes 48 +
  // 2 = 50.
  const int bytes = (data + 7) / 8 * 8 + 2;
  typeBytes_.insert(type, bytes);
  return bytes;
}

// Expects that fits() has just accepted this part: send() has no slot for one too many. The shape
// is copied before the part is moved away.
void BlockWindow::add(BlockPart part) {
  const QString shape = part.shape();
  if (!shapes_.contains(shape)) shapes_.append(shape);
  parts_.push_back(std::move(part));
}

// Sizes and layouts stay, as the next rows are likely to have the same shapes.
void BlockWindow::clear() {
  parts_.clear();
  shapes_.clear();
}

void BlockWindow::send(Connection& db) {
  if (parts_.empty()) return;
  QStringList shapes = shapes_;
  // Sorted, so that the same set of shapes finds the same layout whichever came first.
  std::sort(shapes.begin(), shapes.end());
  const Layout& made = layout(shapes);
  Params params;
  const auto slots = std::size_t(made.slots);
  params.reserve(slots * (made.slotInputs + 1));
  std::vector<Param> slot(made.slotInputs);
  for (const BlockPart& part : parts_) {
    const auto kind = std::size_t(shapes.indexOf(part.shape()));
    // Inputs that belong to other shapes stay null in this part's slot.
    std::fill(slot.begin(), slot.end(), nullptr);
    for (std::size_t i = 0; i < part.inputs().size(); ++i) slot[made.inputOf[kind][i]] = part.inputs()[i].value;
    // Kinds count from 1, matching P1, P2 and the K tests in the block.
    params.emplace_back(int(kind + 1));
    params.insert(params.end(), slot.begin(), slot.end());
  }
  // Unused slots are filled with nulls; a null K equals no kind, so they call nothing. With 4
  // slots of 3 inputs there are 16 parameters, however few parts are held.
  params.resize(slots * (made.slotInputs + 1), nullptr);
  executeBlock(db, made.block, params);
  // Reached only once the block has run: if executeBlock throws, the parts are still held.
  clear();
}

const BlockWindow::Layout& BlockWindow::layout(const QStringList& shapes) {
  // The journal run is part of the key because the block's text depends on it.
  const QString key = shapes.join(u'\x1d') + QStringLiteral("\x1d%1").arg(db_.journalRun());
  if (const auto found = layouts_.constFind(key); found != layouts_.cend()) return *found;
  Layout made;
  // A slot's inputs: those of every shape, an input that two shapes name
  // alike and type alike given once.
  std::vector<std::pair<QString, QString>> slotInputs;
  QString procedures;
  std::vector<bool> journaledKinds;
  for (qsizetype kind = 0; kind < shapes.size(); ++kind) {
    // Any part of the shape will do, since names, folded types and texts are equal. There is one
    // to find as long as parts_ and shapes_ are filled and cleared together.
    const BlockPart& part = *std::find_if(parts_.begin(), parts_.end(),
                                          [&](const BlockPart& p) { return p.shape() == shapes[kind]; });
    std::vector<std::size_t> inputOf;
    QStringList parameters;
    for (const BlockInput& input : part.inputs()) {
      // For shapes (ID INTEGER, N DATE) and (ID INTEGER, X BIGINT) a slot has ID, N, X, and
      // inputOf is {0, 1} and {0, 2}.
      const std::pair<QString, QString> named{input.name, foldedTypeOf(input)};
      auto found = std::find(slotInputs.begin(), slotInputs.end(), named);
      // A name given twice in one part stays two inputs.
      while (found != slotInputs.end() &&
             std::find(inputOf.begin(), inputOf.end(), std::size_t(found - slotInputs.begin())) != inputOf.end())
        found = std::find(found + 1, slotInputs.end(), named);
      if (found == slotInputs.end()) found = slotInputs.insert(slotInputs.end(), named);
      inputOf.push_back(std::size_t(found - slotInputs.begin()));
      parameters << named.first + u' ' + named.second;
    }
    made.inputOf.push_back(std::move(inputOf));
    // A journaled row gives its journal text back: the window keeps its
    // rows' texts as one row of the journal, not one a row.
    const bool journals = part.journaled(db_);
    journaledKinds.push_back(journals);
    // The four texts go into one arg() call, so that a % followed by a digit inside the SQL is not
    // taken for a place marker.
    procedures += QStringLiteral("DECLARE PROCEDURE P%1%2%3 AS\n%4BEGIN\n%5END\n")
                      .arg(kind + 1)
                      .arg(parameters.isEmpty() ? QString() : QStringLiteral(" (") + parameters.join(QStringLiteral(", ")) + u')',
                           journals ? QStringLiteral(" RETURNS (R$T VARCHAR(%1) CHARACTER SET UTF8, R$N INTEGER, R$L INTEGER)")
                                          .arg(journalTextWidth())
                                    : QString(),
                           part.variables(db_),
                           journals ? part.statementText(db_, false) + QStringLiteral("R$T = J$T;\nR$N = J$N;\nR$L = J$L;\n")
                                    : part.statementText(db_));
  }
  made.slotInputs = slotInputs.size();
  made.slots = slotsFor(shapes);
  QStringList inputs;
  QString calls;
  for (int slot = 1; slot <= made.slots; ++slot) {
    // K first, then the slot's inputs by index: send() lays out its parameters in this same order.
    inputs << QStringLiteral("K%1 SMALLINT = ?").arg(slot);
    for (std::size_t i = 0; i < slotInputs.size(); ++i)
      inputs << QStringLiteral("S%1_%2 %3 = ?").arg(slot).arg(i).arg(slotInputs[i].second);
    for (qsizetype kind = 0; kind < shapes.size(); ++kind) {
      QStringList arguments;
      for (std::size_t i : made.inputOf[std::size_t(kind)]) arguments << QStringLiteral(":S%1_%2").arg(slot).arg(i);
      const QString call = QStringLiteral("EXECUTE PROCEDURE P%1%2")
                               .arg(kind + 1)
                               .arg(arguments.isEmpty() ? QString()
                                                        : QStringLiteral(" (") + arguments.join(QStringLiteral(", ")) + u')');
      if (!journaledKinds[std::size_t(kind)]) {
        calls += QStringLiteral("IF (K%1 = %2) THEN %3;\n").arg(slot).arg(kind + 1).arg(call);
        continue;
      }
      // W$ gathers the rows' texts, R$ is what one call returned. A text that would not fit has
      // the gathered ones flushed first: at a width of 1000, 900 held and 200 returned flush the
      // 900 and leave 200.
      calls += QStringLiteral("IF (K%1 = %2) THEN BEGIN\n%3 RETURNING_VALUES :R$T, :R$N, :R$L;\n"
                              "IF (R$N > 0) THEN BEGIN\nIF (W$L + R$L > %4) THEN BEGIN\n%5W$T = '';\nW$N = 0;\nW$L = 0;\nEND\n"
                              "W$T = W$T || R$T;\nW$N = W$N + R$N;\nW$L = W$L + R$L;\nEND\nEND\n")
                   .arg(slot)
                   .arg(kind + 1)
                   .arg(call)
                   .arg(journalTextWidth())
                   .arg(journalFlush(db_.journalRun(), QStringLiteral("W$T"), QStringLiteral("W$N")));
    }
  }
  QString variables;
  if (std::find(journaledKinds.begin(), journaledKinds.end(), true) != journaledKinds.end()) {
    variables = QStringLiteral("DECLARE W$T VARCHAR(%1) CHARACTER SET UTF8 = '';\nDECLARE W$N INTEGER = 0;\n"
                               "DECLARE W$L INTEGER = 0;\nDECLARE R$T VARCHAR(%1) CHARACTER SET UTF8;\n"
                               "DECLARE R$N INTEGER;\nDECLARE R$L INTEGER;\n")
                    .arg(journalTextWidth());
    // Writes out what was gathered since the last flush inside the slots, which would otherwise be
    // lost when the block ends.
    calls += journalFlush(db_.journalRun(), QStringLiteral("W$T"), QStringLiteral("W$N"));
  }
  made.block = QStringLiteral("EXECUTE BLOCK (%1) AS\n%2%3BEGIN\n%4END")
                   .arg(inputs.join(QStringLiteral(", ")), variables, procedures, calls);
  return *layouts_.insert(key, std::move(made));
}

}  // namespace conversor::db
