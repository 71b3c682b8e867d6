/*
 * Runs the program with the same three command lines under a Portuguese and a C locale, expecting
 * help on stdout with exit code 0 and usage errors on stderr with exit code 2, each in that
 * locale's language.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/RunProgram.h"

using namespace conversor;

namespace {

// The command line's own texts in the user's language, from the
// translations built into the program.
TEST(Language, HelpAndErrorsFollowTheLocale) {
  QTemporaryDir dir;
  struct LanguageCase {
    const char* locale;
    QString helpStart;
    QString unknownCommand;
    QString notPositive;
  };
  const LanguageCase cases[] = {
      {"pt_BR.UTF-8", u"Uso:\n  conversor run [ROTINA [PLANILHA]]"_qs,
       u"Comando desconhecido: voar\nVeja 'conversor --help'.\n"_qs, u"--limit precisa de um número positivo\n"_qs},
      {"C.UTF-8", u"Usage:\n  conversor run [ROUTINE [WORKBOOK]]"_qs,
       u"Unknown command voar\nTry 'conversor --help'.\n"_qs, u"--limit takes a positive number\n"_qs},
  };
  for (const LanguageCase& c : cases) {
    // Both locales go through the same expectations, so the trace tells which one failed.
    SCOPED_TRACE(c.locale);
    const QString locale = QString::fromLatin1(c.locale);
    const auto help = test::runConversor({u"--help"_qs}, dir.path(), locale);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(c.helpStart)) << help.out.toStdString();
    const auto unknown = test::runConversor({u"voar"_qs}, dir.path(), locale);
    EXPECT_EQ(unknown.exitCode, 2);
    // Only the end is compared: text printed before these two lines does not fail the test.
    EXPECT_TRUE(unknown.err.endsWith(c.unknownCommand)) << unknown.err.toStdString();
    // Zero is the nearest whole number that is not positive, so it checks the edge of the accepted
    // range.
    const auto zero = test::runConversor({u"runs"_qs, u"--limit"_qs, u"0"_qs}, dir.path(), locale);
    EXPECT_EQ(zero.exitCode, 2);
    EXPECT_TRUE(zero.err.startsWith(c.notPositive)) << zero.err.toStdString();
  }
}

}  // namespace
