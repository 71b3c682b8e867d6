/*
 * Ties the reading of a select's rows to a scope: opening a cursor runs the statement and fetches
 * the first row, and destruction closes it. Snapshot transactions live in the connection's
 * handles, found by number.
 */
#include <utility>

#include "db/EngineHandles.h"

namespace conversor::db {

// ---------------------------------------------------------------------------
// Cursor

Cursor::Cursor(Statement& select, const Params& params) : statement_(&select) { select.open(params); }

// The statement comes from the connection's cache, so a second cursor on the same SQL text closes
// the first one's rows.
Cursor::Cursor(Connection& db, const QString& sql, const Params& params) : Cursor(db.statement(sql), params) {}

Cursor::Cursor(Statement& select, Snapshot& snapshot, const Params& params) : statement_(&select) {
  Connection::Handles& h = snapshot.db_.handles();
  const auto found = h.snapshots.find(snapshot.id_);
  if (found == h.snapshots.end()) throw DatabaseError(QStringLiteral("The snapshot ended with its attachment"));
  // Given a transaction, run() starts none of its own, so closing this cursor leaves the snapshot
  // active for others.
  select.impl_->run(params, false, false, found->second.get());
}

// ---------------------------------------------------------------------------
// Snapshot

Snapshot::Snapshot(Connection& db) : db_(db) {
  Connection::Handles& h = db.handles();
  db.attach();
  try {
    Owned<fb::ITransaction> transaction = h.startSnapshot();
    // Numbers are not reused after a detach, so an outlived Snapshot cannot erase a newer one.
    id_ = ++h.snapshotsMade;
    h.snapshots.emplace(id_, std::move(transaction));
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

// Its owner rolls the transaction back: it wrote nothing.
Snapshot::~Snapshot() { db_.handles().snapshots.erase(id_); }

Cursor::~Cursor() { closeQuietly(); }

Cursor::Cursor(Cursor&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}

Cursor& Cursor::operator=(Cursor&& other) noexcept {
  if (this != &other) {
    closeQuietly();
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

void Cursor::closeQuietly() noexcept {
  if (statement_ != nullptr) statement_->impl_->closeCursorQuietly();
}

}  // namespace conversor::db
