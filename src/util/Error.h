#pragma once

#include <QString>
#include <stdexcept>

namespace conversor {

// Every failure of the core is an Error: its text is what the user sees,
// in the words of whoever raised it (the engine, the reader, a conversion).
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const noexcept { return message_; }

 private:
  QString message_;
};

// A text that is not a number where a number is needed ("'%s' is not a
// valid floating point value"), a non-digit where a digit is read, or a
// currency value or result out of its range.
class ConversionError : public Error {
 public:
  using Error::Error;
};

}  // namespace conversor
