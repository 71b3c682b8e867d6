#pragma once

// Small RAII helpers over Firebird's OO API, shared by the database layer's
// own sources. Not for use outside src/db.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

namespace conversor::db::detail {

inline Firebird::IMaster* master() {
  static Firebird::IMaster* const instance = Firebird::fb_get_master_interface();
  return instance;
}

// One status object with both ways of reporting: `wrapper` throws
// FbException, `check` only records (for clean-up paths that must not throw).
struct Status {
  Status() : raw_(master()->getStatus()), wrapper(raw_), check(raw_) {}
  ~Status() { raw_->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  Firebird::IStatus* raw() { return raw_; }

 private:
  Firebird::IStatus* raw_;

 public:
  Firebird::ThrowStatusWrapper wrapper;
  Firebird::CheckStatusWrapper check;
};

class XpbBuilder {
 public:
  XpbBuilder(Status& status, unsigned kind)
      : status_(status),
        builder_(master()->getUtilInterface()->getXpbBuilder(&status.wrapper, kind, nullptr, 0)) {}
  ~XpbBuilder() { builder_->dispose(); }
  XpbBuilder(const XpbBuilder&) = delete;
  XpbBuilder& operator=(const XpbBuilder&) = delete;
  Firebird::IXpbBuilder* operator->() { return builder_; }
  QByteArray bytes() {
    const unsigned length = builder_->getBufferLength(&status_.wrapper);
    return QByteArray(reinterpret_cast<const char*>(builder_->getBuffer(&status_.wrapper)),
                      static_cast<qsizetype>(length));
  }

 private:
  Status& status_;
  Firebird::IXpbBuilder* builder_;
};

// The engine's own text for a failure, whole and on one line: its lines
// joined with "; " (without the '-' the engine starts the later ones with).
QString errorText(const Firebird::FbException& error);
QString errorText(Firebird::IStatus* status);

// The name handed to the engine: "host:path" and "host/port:path" go as
// they are; a local file path is made absolute, so that it does not depend
// on the engine's idea of the current folder.
QByteArray databaseName(const QString& database);

}  // namespace conversor::db::detail
