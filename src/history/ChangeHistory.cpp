#include "history/ChangeHistory.h"

#include <QDate>
#include <QTime>

#include "util/Error.h"
#include "util/UnitFuncoes.h"

namespace conversor {

namespace {

// The history's columns are cut by characters, not by bytes: a value with
// accents keeps its first 100 letters whatever the database's encoding.
QString firstCharacters(const QString& text, qsizetype count) {
  qsizetype end = 0;
  for (qsizetype n = 0; n < count && end < text.size(); ++n)
    end += (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) ? 2 : 1;
  return text.left(end);
}

// The history keeps no quoting characters in its values: backquotes and
// double quotes become blanks, apostrophes go.
QString cleaned(const QString& text) {
  return RemoveApostrofo(TrocaPorEspaco(TrocaPorEspaco(text, QStringLiteral("`")), QStringLiteral("\"")));
}

int companyNumber(const QString& empresa) {
  bool ok = false;
  const int number = Trim(empresa).toInt(&ok);
  if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(empresa));
  return number;
}

}  // namespace

void Grava_IPHisAlteracao(db::Connection& db, const QString& empresa, const QString& usuario, const QString& codiptu,
                          const QString& datahora, const QString& campo, const HistoryValue& novo,
                          const HistoryValue& velho) {
  constexpr qsizetype kColumnCharacters = 100;
  const QString velhoText = cleaned(velho.text());
  const QString novoText = cleaned(novo.text());
  const int company = companyNumber(empresa);

  db::Statement& next =
      db.statement(QStringLiteral("select CAST(gen_id(GEN_IP_HISALTERACOES,1) AS INTEGER) CODIGO from RDB$DATABASE"));
  next.openSingleRow();
  const std::int64_t code = next.integer(u"CODIGO");

  const QString note = QStringLiteral("Campo Alterado = ") + campo + u'\r' + QStringLiteral("Valor Antigo = ") +
                       velhoText + u'\r' + QStringLiteral("Valor Novo = ") + novoText + u'\r' +
                       QStringLiteral("Usuário que Alterou = ") + usuario + u'\r' +
                       QStringLiteral("Data da Alteração = ") + datahora;

  // The moment goes as the caller spelled it; the engine reads
  // day.month.year into the timestamp column. The note reaches its blob in
  // the blob's own character set.
  const QString notePlaceholder =
      db.blobTextPlaceholder(QStringLiteral("IP_HIS_ALTERACOES"), QStringLiteral("OBS_IHA"), note);
  db.statement(QStringLiteral("insert into IP_HIS_ALTERACOES (COD_IHA, COD_EMP_IHA, COD_IPT_IHA, CAMPO_IHA, "
                              "VALOR_ANT_IHA, VALOR_AUT_IHA, LOGIN_ALT_IHA, DTA_ALT_IHA, OBS_IHA) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, %1)")
                   .arg(notePlaceholder))
      .execute({code, company, codiptu, firstCharacters(RemoveApostrofo(campo), kColumnCharacters),
                firstCharacters(velhoText, kColumnCharacters), firstCharacters(novoText, kColumnCharacters), usuario,
                datahora, note});
}

QString dataHoraAtual() {
  const QDate date = QDate::currentDate();
  const QTime time = QTime::currentTime();
  return date.toString(u"dd.MM.yyyy") + u' ' + time.toString(u"hh:mm:ss");
}

}  // namespace conversor
