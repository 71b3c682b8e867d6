#pragma once

// What a unit of work writes, as a value: typed inputs with their values,
// the variables and the statements that use them. One part runs as one
// EXECUTE BLOCK; the parts of several rows fold into one block
// (BlockWindow), one sub-procedure call per row, so that through a server
// a window of rows costs one round trip.

#include <QHash>
#include <QString>
#include <vector>

#include "db/Database.h"
#include "db/Journal.h"

namespace conversor::db {

struct BlockInput {
  QString name;
  // The input's type when the part runs on its own.
  QString type;
  Param value;
  // Its type in a folded block, when that differs: the engine moves the
  // whole width of every input, and a window carries many.
  QString foldedType;
};

class BlockPart {
 public:
  BlockPart& input(QString name, QString type, Param value, QString foldedType = {});
  // "DECLARE AREA TYPE OF COLUMN IP_CAD_AREAS.COD_ARE;"
  BlockPart& variable(const QString& declaration);
  // One or more statements, each ending in ";\n", naming the inputs as :NAME.
  // They write nothing the journal keeps: a write goes by write().
  BlockPart& statements(const QString& text);
  // A write, naming the inputs as :NAME: while the connection journals a
  // run, in the form that keeps what it replaced.
  BlockPart& write(const Write& write);
  BlockPart& write(const std::vector<Write>& writes);
  // Another part's inputs, variables and statements after this one's.
  BlockPart& append(const BlockPart& other);

  bool empty() const { return statements_.isEmpty(); }
  const std::vector<BlockInput>& inputs() const { return inputs_; }
  const QString& variables() const { return variables_; }
  const QString& statementText() const { return statements_; }
  // What the part declares and runs on this connection: while it journals
  // a run, its writes in the form that keeps what they replaced, and its
  // journal text kept last.
  QString variables(Connection& db) const;
  // `keepText`: the journal text kept as a row last; without, it is left in
  // J$T (its records J$N, its widest length J$L) for the caller to keep.
  QString statementText(Connection& db, bool keepText = true) const;
  // Whether it runs in the form that keeps what its writes replaced.
  bool journaled(Connection& db) const;

  // The part as a block of its own, and its parameters.
  QString block() const;
  QString block(Connection& db) const;
  Params params() const;
  // Two parts of the same shape differ only in their values: one
  // sub-procedure of a folded block serves both.
  const QString& shape() const;

 private:
  std::vector<BlockInput> inputs_;
  mutable QString shape_;  // made at its first use
  QString variables_;
  QString statements_;
  // The statements again, a write apart from the text around it.
  struct Step {
    QString text;
    std::shared_ptr<const Write> write;
  };
  std::vector<Step> steps_;
  QString block(const QString& variables, const QString& statements) const;
};

// Runs the part on its own, as db::executeBlock does.
void execute(Connection& db, const BlockPart& part);

// The parts of up to `slots` units folded into one block: a sub-procedure
// for each shape and one call per unit, in the units' order. The block's
// text depends only on the shapes it holds, so it is prepared once per set
// of shapes and reused from one window to the next.
// The engine refuses a statement whose input message passes 64 KB ("block
// size exceeds implementation restriction"), and a block declares every
// input of every slot at its full width, used or not: a window of wide
// shapes (a history note of 8,191 characters) declares fewer slots, as
// many as fit kMessageBytes, and so holds fewer parts.
class BlockWindow {
 public:
  static constexpr int kShapes = 2;
  static constexpr int kMessageBytes = 60 * 1024;  // below the engine's 64 KB, for what the estimate misses
  BlockWindow(Connection& db, int slots) : db_(db), slots_(slots) {}

  // Whether the part can join: its shape is one of the window's, or the
  // window has room for another shape; and a slot is free in a block of
  // the window's shapes and its.
  bool fits(const BlockPart& part);
  void add(BlockPart part);
  bool empty() const { return parts_.empty(); }
  std::size_t size() const { return parts_.size(); }
  void clear();
  // Sends the parts as one block; nothing when it holds none.
  void send(Connection& db);

 private:
  struct Layout {
    QString block;
    // Per shape (in the order of `shapes`): the index in the slot's inputs
    // of each of its inputs.
    std::vector<std::vector<std::size_t>> inputOf;
    std::size_t slotInputs = 0;
    int slots = 0;  // declared
  };
  const Layout& layout(const QStringList& shapes);
  // How many slots a block of these shapes declares within kMessageBytes.
  int slotsFor(const QStringList& shapes);
  // The bytes an input of this type takes in the input message, at most.
  int inputBytes(const QString& type);

  Connection& db_;
  int slots_;
  QHash<QString, int> shapeBytes_;  // a slot's inputs for the shape, by shape
  QHash<QString, int> typeBytes_;
  std::vector<BlockPart> parts_;
  QStringList shapes_;  // of the parts held, each once
  QHash<QString, Layout> layouts_;
};

}  // namespace conversor::db
