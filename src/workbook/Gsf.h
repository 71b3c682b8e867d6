#pragma once

// Ownership of libgsf's GObjects and GErrors, for the two workbook readers.

#include <gsf/gsf.h>

#include <QString>
#include <memory>

#include "workbook/GsfNote.h"

namespace conversor::gsf {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using Ptr = std::unique_ptr<T, GObjectUnref>;

class ErrorHolder {
 public:
  ErrorHolder() = default;
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;
  ~ErrorHolder() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  QString message(const char* fallback = "unknown error") const {
    return QString::fromUtf8(error_ && error_->message ? error_->message : fallback);
  }

 private:
  GError* error_ = nullptr;
};

// Once per process: starts libgsf. Its complaints are kept off the terminal
// only under a Capture, never for the whole process.
void initialise();

}  // namespace conversor::gsf
