#pragma once

// The tool's texts in Brazilian Portuguese, as a Portuguese locale gives
// them, for as long as this lives; English (no translation) after.

#include <QCoreApplication>
#include <clocale>
#include <memory>
#include <string>

#include "util/Translation.h"

namespace conversor::test {

class BrazilianPortuguese {
 public:
  BrazilianPortuguese() {
    // Translations are installed on an application: the test programs of
    // the core make none.
    // An application takes the C library's locale from the environment:
    // the other tests of the program keep the one they had.
    if (QCoreApplication::instance() == nullptr) {
      const std::string cLocale = std::setlocale(LC_ALL, nullptr);
      application_ = std::make_unique<QCoreApplication>(argc_, argv_);
      std::setlocale(LC_ALL, cLocale.c_str());
    }
    installed_ = installTranslation(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }
  ~BrazilianPortuguese() { installTranslation(QLocale::c()); }
  BrazilianPortuguese(const BrazilianPortuguese&) = delete;
  BrazilianPortuguese& operator=(const BrazilianPortuguese&) = delete;

  // Whether the translation was found and installed.
  bool installed() const { return installed_; }

 private:
  inline static int argc_ = 1;
  inline static char name_[] = "test";
  inline static char* argv_[] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> application_;
  bool installed_ = false;
};

}  // namespace conversor::test
