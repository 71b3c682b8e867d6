/*
 * Builds an empty municipal database from a fixed list of definitions, and gives a short hash of
 * that same list. kCatalogue is the one source for both: createCatalogueDatabase runs its entries
 * in order, each table before its indexes, in a single transaction on a file it has just created,
 * while catalogueFingerprint hashes their texts, so an edited entry changes the database and its
 * fingerprint together. The path is checked before the engine is touched. From then on an engine
 * error arrives as an FbException and leaves as a DatabaseError, after an attempt to drop the new
 * file if it had come into being.
 */
#include <QCoreApplication>
#include "db/Catalogue.h"

#include <ibase.h>

#include <cstring>

#include <QCryptographicHash>
#include <QFileInfo>

#include "db/Database.h"
#include "db/FirebirdSupport.h"

namespace conversor::db {

namespace fb = Firebird;
using namespace detail;

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  // Translations are looked up under the name Database, not under the struct's own name. With
  // another name here, the texts below would no longer find their translations and would show in
  // the source language.
  Q_DECLARE_TR_FUNCTIONS(Database)
};

// Every table, column and generator that the routines read or write, typed
// as the municipal database has them. Codes are texts wide enough for every
// padded code the routines make (up to 13 characters, as "0000.0000.123");
// areas and amounts keep two decimals, factors and index values four.
// The indexes on join columns lead with the selective column, not the
// company: every statement names company 1, so an index that led with it
// would seem to narrow the search to an optimizer without statistics while
// covering the whole table.
const char* const kCatalogue[] = {
    // Property registry.
    R"(CREATE TABLE IP_CAD_IPTU (
         COD_EMP_IPT        INTEGER NOT NULL,
         COD_IPT            VARCHAR(20) NOT NULL,
         MATRIC_IPT         VARCHAR(20),
         TOTAREAS_EDIF_IPT  NUMERIC(15,2),
         LOGIN_ALT_IPT      VARCHAR(20),
         COD_STR_IPT        VARCHAR(10),
         COD_LOG_IPT        INTEGER,
         COD_BAI_IPT        INTEGER,
         QUADRA_IPT         VARCHAR(10),
         CONSTRAINT PK_IP_CAD_IPTU PRIMARY KEY (COD_EMP_IPT, COD_IPT)))",
    R"(CREATE TABLE IP_CAD_AREAS (
         COD_EMP_ARE        INTEGER NOT NULL,
         COD_ARE            INTEGER NOT NULL,
         TP_ARE             CHAR(1),
         COD_IPT_ARE        VARCHAR(20),
         COD_ZNA_ARE        VARCHAR(10),
         TP_ZNA_ARE         VARCHAR(40),
         DESCRI_ARE         VARCHAR(100),
         DTA_CONSTRU_ARE    DATE,
         MEDIDA_ARE         NUMERIC(15,2),
         AUTAREAE_ARE       NUMERIC(15,2),
         NAUTAREAE_ARE      NUMERIC(15,2),
         ARETER_ARE         NUMERIC(15,2),
         LOGIN_INC_ARE      VARCHAR(20),
         DTA_INC_ARE        DATE,
         LOGIN_ALT_ARE      VARCHAR(20),
         CONSTRAINT PK_IP_CAD_AREAS PRIMARY KEY (COD_EMP_ARE, COD_ARE)))",
    R"(CREATE INDEX IX_IP_CAD_AREAS_IPT ON IP_CAD_AREAS (COD_EMP_ARE, COD_IPT_ARE))",
    // Named in the singular by one statement of the lot corrections.
    R"(CREATE TABLE IP_CAD_AREA (
         COD_EMP_ARE        INTEGER,
         TP_ARE             CHAR(1),
         COD_IPT_ARE        VARCHAR(20),
         BASE               VARCHAR(20)))",
    R"(CREATE TABLE IP_REL_AREAS (
         COD_EMP_REL        INTEGER NOT NULL,
         COD_REL            INTEGER NOT NULL,
         COD_ARE_REL        INTEGER,
         TP_ARE_REL         CHAR(1),
         COD_IPT_REL        VARCHAR(20),
         COD_CRT_REL        VARCHAR(10),
         COD_DCR_REL        VARCHAR(10),
         QTD_REL            NUMERIC(15,4),
         LOGIN_INC_REL      VARCHAR(20),
         CONSTRAINT PK_IP_REL_AREAS PRIMARY KEY (COD_EMP_REL, COD_REL)))",
    R"(CREATE INDEX IX_IP_REL_AREAS_ARE ON IP_REL_AREAS (COD_EMP_REL, COD_ARE_REL))",
    R"(CREATE TABLE IP_HIS_ALTERACOES (
         COD_IHA            INTEGER NOT NULL,
         COD_EMP_IHA        INTEGER,
         COD_IPT_IHA        VARCHAR(20),
         CAMPO_IHA          VARCHAR(100),
         VALOR_ANT_IHA      VARCHAR(100),
         VALOR_AUT_IHA      VARCHAR(100),
         LOGIN_ALT_IHA      VARCHAR(20),
         DTA_ALT_IHA        TIMESTAMP,
         OBS_IHA            BLOB SUB_TYPE TEXT,
         CONSTRAINT PK_IP_HIS_ALTERACOES PRIMARY KEY (COD_IHA)))",
    R"(CREATE TABLE IP_SECAO (
         COD_EMP_SCO            INTEGER NOT NULL,
         ANO_STR_SCO            INTEGER NOT NULL,
         COD_LOG_SCO            INTEGER NOT NULL,
         SETOR_SCO              VARCHAR(10) NOT NULL,
         QUADRA_SCO             VARCHAR(10) NOT NULL,
         CODD_SCO               VARCHAR(10) NOT NULL,
         TPDEFINICAO_SCO        VARCHAR(10) NOT NULL,
         VALOR_SCO              NUMERIC(15,2),
         FATVALORIZACAOEDIF_SCO NUMERIC(15,4),
         LOGIN_INC_SCO          VARCHAR(20),
         CONSTRAINT PK_IP_SECAO PRIMARY KEY (COD_EMP_SCO, ANO_STR_SCO, COD_LOG_SCO, SETOR_SCO,
                                             QUADRA_SCO, CODD_SCO, TPDEFINICAO_SCO)))",

    // Taxpayers and debts.
    R"(CREATE TABLE GR_CONTRIBUINTES (
         COD_EMP_CNT        INTEGER NOT NULL,
         COD_CNT            VARCHAR(20) NOT NULL,
         NOME_CNT           VARCHAR(150),
         CNPJ_CNT           VARCHAR(20),
         LOGIN_ALT_CNT      VARCHAR(20),
         CONSTRAINT PK_GR_CONTRIBUINTES PRIMARY KEY (COD_EMP_CNT, COD_CNT)))",
    R"(CREATE INDEX IX_GR_CONTRIBUINTES_NOME ON GR_CONTRIBUINTES (NOME_CNT))",
    R"(CREATE TABLE FI_DIVIDA (
         COD_EMP_DIV        INTEGER NOT NULL,
         COD_DIV            VARCHAR(20) NOT NULL,
         COD_MOD_DIV        INTEGER,
         COD_CAD_DIV        VARCHAR(20),
         LOGIN_ALT_DIV      VARCHAR(20),
         CONSTRAINT PK_FI_DIVIDA PRIMARY KEY (COD_EMP_DIV, COD_DIV)))",
    R"(CREATE INDEX IX_FI_DIVIDA_CAD ON FI_DIVIDA (COD_EMP_DIV, COD_CAD_DIV))",
    R"(CREATE TABLE FI_PARCELA (
         COD_EMP_PAR        INTEGER NOT NULL,
         COD_DIV_PAR        VARCHAR(20) NOT NULL,
         PARCELA_PAR        VARCHAR(10) NOT NULL,
         TP_PAR             VARCHAR(10) NOT NULL,
         NGUIA_PAR          INTEGER,
         SITUACAO_PAR       INTEGER,
         PARCE_PAR          CHAR(1),
         EXECUTADA_PAR      CHAR(1),
         DATAVENCI          DATE,
         DATAPARCE_PAR      DATE,
         DATAMOVIM_PAR      DATE,
         DATACANCELA_PAR    DATE,
         DATAGERACAO_PAR    DATE,
         DATAINSCRI_PAR     DATE,
         LOGIN_ALT_PAR      VARCHAR(20),
         CONSTRAINT PK_FI_PARCELA PRIMARY KEY (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR)))",
    R"(CREATE TABLE FI_RECEITAS (
         COD_EMP_FRC        INTEGER NOT NULL,
         COD_DIV_FRC        VARCHAR(20) NOT NULL,
         PARCELA_PAR_FRC    VARCHAR(10) NOT NULL,
         TP_PAR_FRC         VARCHAR(10) NOT NULL,
         COD_REC_FRC        INTEGER,
         CODORIGEM_FRC      INTEGER,
         CODULTORI_FRC      INTEGER,
         LVALOR_FRC         NUMERIC(15,2),
         LISENTO_FRC        NUMERIC(15,2),
         SITUACAO_FRC       INTEGER,
         LOGIN_ALT_FRC      VARCHAR(20)))",
    R"(CREATE INDEX IX_FI_RECEITAS_PAR ON FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC))",
    // The debt check looks the revenue lines up by their origin.
    R"(CREATE INDEX IX_FI_RECEITAS_ORIGEM ON FI_RECEITAS (CODORIGEM_FRC))",
    R"(CREATE TABLE GR_RECEITA (
         COD_EMP_REC        INTEGER NOT NULL,
         COD_REC            INTEGER NOT NULL,
         DESCRICAO_REC      VARCHAR(100),
         CONSTRAINT PK_GR_RECEITA PRIMARY KEY (COD_EMP_REC, COD_REC)))",
    R"(CREATE TABLE FI_ITENS (
         COD_EMP_ITS        INTEGER NOT NULL,
         COD_DIV_ITS        VARCHAR(20) NOT NULL,
         PARCELA_ITS        VARCHAR(10) NOT NULL,
         TP_ITS             VARCHAR(10) NOT NULL,
         SITUACAO_ITS       INTEGER,
         LOGIN_ALT_ITS      VARCHAR(20)))",
    R"(CREATE INDEX IX_FI_ITENS_PAR ON FI_ITENS (COD_DIV_ITS, PARCELA_ITS, TP_ITS))",
    R"(CREATE TABLE FI_ITENSRECEITAS (
         COD_EMP_IRE        INTEGER NOT NULL,
         COD_DIV_IRE        VARCHAR(20) NOT NULL,
         PARCELA_PAR_IRE    VARCHAR(10) NOT NULL,
         TP_PAR_IRE         VARCHAR(10) NOT NULL,
         SITUACAO_IRE       INTEGER,
         LOGIN_ALT_IRE      VARCHAR(20)))",
    R"(CREATE INDEX IX_FI_ITENSRECEITAS_PAR ON FI_ITENSRECEITAS (COD_DIV_IRE, PARCELA_PAR_IRE, TP_PAR_IRE))",

    // Court cases.
    R"(CREATE TABLE FI_DVAT_PROCESSO (
         COD_EMP_FDT        INTEGER NOT NULL,
         COD_PRO_FDT        VARCHAR(20) NOT NULL,
         ANO_PRO_FDT        VARCHAR(10) NOT NULL,
         NPROCESSOCNJ_FDT   VARCHAR(50),
         NRO_PRO_FORUM_FDT  VARCHAR(20),
         ANO_PRO_FORUM_FDT  VARCHAR(10),
         COD_SITU_FDT       VARCHAR(10),
         OBS_PROC_FDT       BLOB SUB_TYPE TEXT,
         COD_CNT_FDT        VARCHAR(20),
         CONSTRAINT PK_FI_DVAT_PROCESSO PRIMARY KEY (COD_EMP_FDT, COD_PRO_FDT, ANO_PRO_FDT)))",
    R"(CREATE INDEX IX_FI_DVAT_PROCESSO_CNJ ON FI_DVAT_PROCESSO (NPROCESSOCNJ_FDT))",
    R"(CREATE INDEX IX_FI_DVAT_PROCESSO_CNT ON FI_DVAT_PROCESSO (COD_CNT_FDT))",
    R"(CREATE TABLE FI_DVAT_SITUACAO (
         COD_EMP_FDS        INTEGER NOT NULL,
         COD_FDS            VARCHAR(10) NOT NULL,
         DESCR_FDS          VARCHAR(100),
         ACAO_FDS           VARCHAR(100),
         CONSTRAINT PK_FI_DVAT_SITUACAO PRIMARY KEY (COD_EMP_FDS, COD_FDS)))",
    R"(CREATE TABLE FI_DVAT_CERTIDAO (
         COD_EMP_FDC        INTEGER NOT NULL,
         COD_FDC            INTEGER NOT NULL,
         ANO_FDC            INTEGER NOT NULL,
         SEQ_FDC            INTEGER NOT NULL,
         CONSTRAINT PK_FI_DVAT_CERTIDAO PRIMARY KEY (COD_EMP_FDC, COD_FDC, ANO_FDC, SEQ_FDC)))",
    R"(CREATE TABLE FI_DVAT_PARCELAS_CERT (
         COD_EMP_FPC        INTEGER NOT NULL,
         COD_CERT_FPC       INTEGER NOT NULL,
         ANO_CERT_FPC       INTEGER NOT NULL,
         SEQ_CERT_FPC       INTEGER NOT NULL,
         COD_DIV_FPC        VARCHAR(20) NOT NULL,
         PARCELA_FPC        VARCHAR(10) NOT NULL,
         TP_PAR_FPC         VARCHAR(10) NOT NULL))",
    R"(CREATE INDEX IX_FI_DVAT_PARCELAS_CERT_CERT ON FI_DVAT_PARCELAS_CERT (COD_CERT_FPC, ANO_CERT_FPC, SEQ_CERT_FPC))",
    R"(CREATE TABLE FI_DVAT_REL_CERT_PROC (
         COD_EMP_DCP        INTEGER NOT NULL,
         COD_CERT_DCP       INTEGER NOT NULL,
         ANO_CERT_DCP       INTEGER NOT NULL,
         SEQ_CERT_DCP       INTEGER NOT NULL,
         COD_PRO_DCP        VARCHAR(20) NOT NULL,
         ANO_PRO_DCP        VARCHAR(10) NOT NULL))",
    R"(CREATE INDEX IX_FI_DVAT_REL_CERT_PROC_PRO ON FI_DVAT_REL_CERT_PROC (COD_PRO_DCP, ANO_PRO_DCP))",
    R"(CREATE TABLE FI_DVAT_PROCESSO_ALTERACOES (
         COD_FHA            INTEGER NOT NULL,
         COD_EMP_FHA        INTEGER,
         COD_PRO_FHA        VARCHAR(20),
         ANO_PRO_FHA        VARCHAR(10),
         CAMPO_FHA          VARCHAR(100),
         VALOR_ANT_FHA      VARCHAR(200),
         VALOR_AUT_FHA      VARCHAR(200),
         LOGIN_ALT_FHA      VARCHAR(20),
         DTA_ALT_FHA        TIMESTAMP,
         OBS_FHA            BLOB SUB_TYPE TEXT,
         CONSTRAINT PK_FI_DVAT_PROCESSO_ALTERACOES PRIMARY KEY (COD_FHA)))",

    // Reference and side data.
    R"(CREATE TABLE GR_INDICEDESDO (
         COD_EMP_IDO        INTEGER NOT NULL,
         COD_IND_IDO        INTEGER NOT NULL,
         DATA_IDO           DATE NOT NULL,
         VRINDICE_IDO       NUMERIC(18,4),
         CONSTRAINT PK_GR_INDICEDESDO PRIMARY KEY (COD_EMP_IDO, COD_IND_IDO, DATA_IDO)))",
    R"(CREATE TABLE LI_CNAE (
         COD_EMP_CNA        INTEGER NOT NULL,
         COD_CNA            VARCHAR(20) NOT NULL,
         DESCRICAO_CNA      VARCHAR(500),
         TITULO_CNA         CHAR(1),
         CONSTRAINT PK_LI_CNAE PRIMARY KEY (COD_EMP_CNA, COD_CNA)))",
    R"(CREATE TABLE LI_CNAE_ATIVDESDO (
         COD_EMP_CAT        INTEGER NOT NULL,
         COD_CNA_CAT        VARCHAR(20) NOT NULL,
         COD_ATV_CAT        VARCHAR(10) NOT NULL,
         COD_ATD_CAT        VARCHAR(10) NOT NULL))",
    R"(CREATE TABLE LI_MOBIL (
         COD_EMP_MBL        INTEGER NOT NULL,
         COD_MBL            VARCHAR(20) NOT NULL,
         COD_IPT_MBL        VARCHAR(20),
         CONSTRAINT PK_LI_MOBIL PRIMARY KEY (COD_EMP_MBL, COD_MBL)))",
    R"(CREATE TABLE PT_CADPAT (
         CODIGO_PAT         INTEGER NOT NULL,
         EMPRESA_PAT        VARCHAR(10),
         CHAPA_PAT          VARCHAR(20),
         CODIGO_CPL_PAT     VARCHAR(20),
         CODIGO_SET_PAT     VARCHAR(20),
         CONSTRAINT PK_PT_CADPAT PRIMARY KEY (CODIGO_PAT)))",
    R"(CREATE INDEX IX_PT_CADPAT_CHAPA ON PT_CADPAT (CHAPA_PAT))",
    R"(CREATE TABLE PT_MOVBEM (
         CODIGO_MOV         INTEGER NOT NULL,
         EMPRESA_MOV        VARCHAR(10),
         CODIGO_PAT_MOV     VARCHAR(20),
         DATA_MOV           DATE,
         TIPO_MOV           CHAR(1),
         CODIGO_CPL_MOV     VARCHAR(20),
         CODIGO_SET_MOV     VARCHAR(20),
         VALOR_MOV          NUMERIC(15,2),
         CONSTRAINT PK_PT_MOVBEM PRIMARY KEY (CODIGO_MOV)))",
    R"(CREATE TABLE CADCONTATOS (
         NLANCA             INTEGER,
         CODCLI             INTEGER,
         NOME               VARCHAR(100),
         TIPOCONTATO        VARCHAR(50),
         EMAIL              VARCHAR(500),
         FONE               VARCHAR(20),
         FONE1              VARCHAR(20),
         FONE2              VARCHAR(20)))",
    R"(CREATE TABLE CLIENTES (
         CODCLI             INTEGER NOT NULL,
         CADASTRO           VARCHAR(20),
         NOME               VARCHAR(100),
         CONSTRAINT PK_CLIENTES PRIMARY KEY (CODCLI)))",

    R"(CREATE GENERATOR GEN_AREAS)",
    R"(CREATE GENERATOR GEN_IP_REL_AREAS)",
    R"(CREATE GENERATOR GEN_IP_HISALTERACOES)",
    R"(CREATE GENERATOR GEN_FI_DVAT_PROCESSO_ALTERACOES)",
    R"(CREATE GENERATOR GEN_PT_MOVBEM_ID)",
};

}  // namespace

// Depends on the texts of the definitions and their order, down to the spaces inside a statement.
// The C++ comments between the entries do not count, and neither do the page size, the character
// set or the other settings given at creation: a change to those alone leaves the result as it
// was.
QString catalogueFingerprint() {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  // The + 1 takes in each text's closing zero byte, which marks where one definition ends. Without
  // it the entries "AB", "C" and "A", "BC" would both feed the hash ABC; with it they feed AB0C0
  // and A0BC0, where 0 is the zero byte.
  for (const char* ddl : kCatalogue) hash.addData(QByteArrayView(ddl, static_cast<qsizetype>(std::strlen(ddl)) + 1));
  // SHA-1 gives 20 bytes, so 40 hexadecimal digits; the first 16 of them keep 64 bits. That is
  // plenty to tell versions of the list apart, and short enough to be part of a file name.
  return QString::fromLatin1(hash.result().toHex().left(16));
}

// Either a complete, committed and closed database is left at the path, or a DatabaseError is
// thrown. The three refusals come first, while nothing has been made yet, so none of them needs
// any cleaning up.
void createCatalogueDatabase(const QString& path, const QString& user, bool forcedWrites) {
  // Trimming serves the test only: a path of nothing but spaces counts as empty, while any other
  // path goes on exactly as it was given.
  if (path.trimmed().isEmpty()) throw DatabaseError(Texts::tr("No database file was given"));
  // Firebird reads "host:path" as a file on a server, so a text such as "srv:/data/new.fdb" stops
  // here. The existence test that follows looks at this machine's disk and could say nothing about
  // a file on another one.
  if (path.contains(u':')) {
    throw DatabaseError(Texts::tr("A new database is made as a local file, not on a server: %1").arg(path));
  }
  // Holds for a directory of that name as well as for a file. The test has to come before
  // createDatabase, because the clean-up at the end drops whatever database this call is attached
  // to.
  if (QFileInfo::exists(path)) {
    throw DatabaseError(Texts::tr("The file %1 already exists; a new database is never written over it").arg(path));
  }

  // One status serves all the engine calls. Those made through its wrapper report an error by
  // throwing FbException, which is why none of them is followed by a test of its result; the
  // clean-up uses the plain check form instead and reads the state itself.
  Status status;
  Owned<fb::IProvider> provider(master()->getDispatcher());
  // Declared outside the try so that the catch can ask whether it holds anything: while it is
  // null, no database was created and there is nothing to drop. Coming after the provider, it is
  // also destroyed before it.
  Owned<fb::IAttachment> attachment;
  try {
    // The parameter block describes the new database and this connection to it in one list. Page
    // size, default character set and dialect belong to the database and stay with the file;
    // lc_ctype holds for this connection only.
    XpbBuilder dpb(status, fb::IXpbBuilder::DPB);
    // This user becomes the owner of the database and of the tables made below. No password goes
    // with the name, since a local file opened by the embedded engine asks for none.
    dpb->insertString(&status.wrapper, isc_dpb_user_name, user.toUtf8().constData());
    // The page size also limits the indexes: a key may take about a quarter of a page, here some 2
    // KB. The widest indexed column of the catalogue, NOME_CNT with 150 characters, stays far
    // below that.
    dpb->insertInt(&status.wrapper, isc_dpb_page_size, 8192);
    // The definitions name no character set of their own, so their text columns take this default:
    // one byte per character, and VARCHAR(20) holds 20 bytes of text.
    dpb->insertString(&status.wrapper, isc_dpb_set_db_charset, "WIN1252");
    // The connection's set, apart from the database's: statement texts travel as UTF-8, and the
    // engine converts between the two.
    dpb->insertString(&status.wrapper, isc_dpb_lc_ctype, "UTF8");
    // The column types depend on dialect 3. In it NUMERIC(15,2) is an exact scaled 64-bit integer,
    // 12.34 being kept as 1234, and DATE is a day without a time; dialect 1 would store the first
    // as floating point and give the second a time of day.
    dpb->insertInt(&status.wrapper, isc_dpb_sql_dialect, 3);
    // Written only to switch forced writes off. Left out, the engine's own default for a new
    // database applies, which is on.
    if (!forcedWrites) dpb->insertInt(&status.wrapper, isc_dpb_force_write, 0);
    // A tag without a value: its presence tells the engine that the file name and the strings in
    // this block are UTF-8, which matters for a path or user name with accented letters.
    dpb->insertTag(&status.wrapper, isc_dpb_utf8_filename);
    // Taken after the last insertion, so that it holds the whole list, and kept in a named
    // variable because createDatabase receives only a pointer into it.
    const QByteArray bytes = dpb.bytes();
    // Creates the file and attaches to it in one step. From here on the attachment is set, and any
    // engine error leads to the drop in the catch.
    attachment.reset(provider->createDatabase(&status.wrapper, databaseName(path).constData(),
                                              static_cast<unsigned>(bytes.size()),
                                              reinterpret_cast<const unsigned char*>(bytes.constData())));
    // Its owner rolls it back if a definition is refused.
    Owned<fb::ITransaction> transaction(attachment->startTransaction(&status.wrapper, 0, nullptr));
    // Order matters: an index needs its table to be there already, so a new entry goes after those
    // it refers to. All entries share the one transaction, which lets an index follow its table
    // without a commit between them.
    for (const char* ddl : kCatalogue) {
      // A length of 0 tells the engine to measure the zero-terminated text itself. The 3 is the
      // dialect and has to agree with the one the database is created with. The four null pointers
      // stand for input and output, which a definition does not have.
      attachment->execute(&status.wrapper, transaction.get(), 0, ddl, 3, nullptr, nullptr, nullptr, nullptr);
    }
    // Much of the work of a definition is put off until the commit, so an error can still surface
    // here, with every statement accepted. It takes the same way out through the catch.
    transaction->commit(&status.wrapper);
    // A commit that succeeds releases the transaction in the engine, so its owner must let go of
    // it too, or it would roll back something that has already ended. It also has to be over
    // before the detach, which the engine refuses while a transaction is open.
    ended(transaction);
    attachment->detach(&status.wrapper);
    // Reached only when the detach succeeded. If the detach throws, the attachment is still held,
    // and the catch drops the database even though its tables were committed.
    ended(attachment);
  } catch (const fb::FbException& e) {
    // The text is taken before the clean-up uses the status again, so that the caller learns why
    // the creation failed and not how the clean-up went. The transaction, local to the try, is
    // already gone by now, and so does not stand in the way of the drop.
    const QString text = errorText(e);
    if (attachment) {
      // A half-made database is of no use to anyone: take it away again.
      status.check.init();
      // Called through the check form, which records an error instead of throwing: a second
      // exception here would replace the one being reported. The status was cleared just before,
      // so the state read next belongs to this call alone.
      attachment->dropDatabase(&status.check);
      // A successful drop also ends the attachment, and its owner lets go. After a refused one the
      // owner keeps it and releases it on leaving the function.
      if ((status.check.getState() & fb::IStatus::STATE_ERRORS) == 0) ended(attachment);
    }
    throw DatabaseError(text);
  }
}

}  // namespace conversor::db
