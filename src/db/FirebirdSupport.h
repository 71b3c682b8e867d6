#pragma once

// Small RAII helpers over Firebird's OO API, shared by the database layer's
// own sources. Not for use outside src/db.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <type_traits>

#include "db/Charsets.h"

namespace conversor::db::detail {

inline Firebird::IMaster* master() {
  static Firebird::IMaster* const instance = Firebird::fb_get_master_interface();
  return instance;
}

// Gives a handle back to the client library: dispose() for the disposable
// ones (status, XPB builders), release() for the reference-counted ones. A
// transaction still active is rolled back first, so that no failure path
// leaves work of it behind for the engine to decide about.
struct HandleDeleter {
  template <typename T>
  void operator()(T* handle) const noexcept {
    if constexpr (std::is_base_of_v<Firebird::IDisposable, T>) {
      handle->dispose();
    } else {
      if constexpr (std::is_same_v<T, Firebird::ITransaction>) {
        if (rolledBack(handle)) return;
      }
      handle->release();
    }
  }
  // A quiet rollback; one that succeeds frees the handle itself.
  static bool rolledBack(Firebird::ITransaction* transaction) noexcept;
};

// One owned handle. The calls that end a handle (commit, rollback, close
// of a cursor or blob, detach, dropDatabase) free it themselves when they
// succeed: after one the owner lets go with ended(); when it throws, the
// owner still holds the handle and gives it back.
template <typename T>
using Owned = std::unique_ptr<T, HandleDeleter>;

template <typename T>
void ended(Owned<T>& handle) noexcept {
  static_cast<void>(handle.release());
}

// One status object with both ways of reporting: `wrapper` throws
// FbException, `check` only records (for clean-up paths that must not throw).
struct Status {
  Status() : raw_(master()->getStatus()), wrapper(raw_.get()), check(raw_.get()) {}
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  Firebird::IStatus* raw() { return raw_.get(); }

 private:
  Owned<Firebird::IStatus> raw_;

 public:
  Firebird::ThrowStatusWrapper wrapper;
  Firebird::CheckStatusWrapper check;
};

class XpbBuilder {
 public:
  XpbBuilder(Status& status, unsigned kind)
      : status_(status),
        builder_(master()->getUtilInterface()->getXpbBuilder(&status.wrapper, kind, nullptr, 0)) {}
  Firebird::IXpbBuilder* operator->() { return builder_.get(); }
  QByteArray bytes() {
    const unsigned length = builder_->getBufferLength(&status_.wrapper);
    return QByteArray(reinterpret_cast<const char*>(builder_->getBuffer(&status_.wrapper)),
                      static_cast<qsizetype>(length));
  }

 private:
  Status& status_;
  Owned<Firebird::IXpbBuilder> builder_;
};

// The engine's own text for a failure, whole and on one line: its lines
// joined with "; " (without the '-' the engine starts the later ones with).
// The engine writes it in the attachment's character set (`charset`, a
// Firebird character set number).
QString errorText(const Firebird::FbException& error);
QString errorText(Firebird::IStatus* status, unsigned charset = kCharsetUtf8);

// The name handed to the engine: "host:path" and "host/port:path" go as
// they are; a local file path is made absolute, so that it does not depend
// on the engine's idea of the current folder.
QByteArray databaseName(const QString& database);

}  // namespace conversor::db::detail
