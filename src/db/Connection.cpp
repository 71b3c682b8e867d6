#include <ibase.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "db/EngineHandles.h"

namespace conversor::db {

void Connection::Handles::closeCursorsOf(fb::ITransaction* tra) noexcept {
  for (auto& [sql, statement] : cache) {
    Statement::Impl& impl = *statement->impl_;
    if (impl.cursor && impl.cursorTransaction == tra) impl.closeCursorQuietly();
  }
}

void Connection::Handles::releaseStatements() noexcept {
  for (auto& [sql, statement] : cache) statement->impl_->releaseHandles();
  unitStatements.clear();
}

void Connection::Handles::raise(const fb::FbException& error) const {
  if (heldRecord(error.getStatus())) throw LockConflict(errorText(error.getStatus(), charset));
  if (lostAttachment(error.getStatus())) {
    attachmentLost = true;
    throw ConnectionLost(errorText(error.getStatus(), charset));
  }
  throw failure(error);
}

bool Connection::Handles::lostAttachment(fb::IStatus* status) {
  static constexpr ISC_STATUS kLost[] = {isc_network_error,      isc_net_read_err, isc_net_write_err,
                                         isc_lost_db_connection, isc_conn_lost,    isc_shutdown,
                                         isc_att_shutdown,       isc_shutinprog,   isc_net_server_shutdown};
  for (const ISC_STATUS* code = status->getErrors(); code[0] == isc_arg_gds; code += 2) {
    if (std::find(std::begin(kLost), std::end(kLost), code[1]) != std::end(kLost)) return true;
    while (code[2] != isc_arg_end && code[2] != isc_arg_gds) code += 2;
  }
  return false;
}

bool Connection::Handles::heldRecord(fb::IStatus* status) {
  for (const ISC_STATUS* code = status->getErrors(); code[0] == isc_arg_gds; code += 2) {
    if (code[1] == isc_lock_conflict || code[1] == isc_update_conflict || code[1] == isc_deadlock) return true;
    // Skip the arguments of this code up to the next one.
    while (code[2] != isc_arg_end && code[2] != isc_arg_gds) code += 2;
  }
  return false;
}

void keepAttachmentsOnSignals() {
  ISC_STATUS_ARRAY status{};
  fb_shutdown_callback(
      status, [](const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; },
      fb_shut_confirmation, nullptr);
}

Connection::Connection(ConnectionSettings settings)
    : settings_(std::move(settings)), handles_(std::make_unique<Handles>()) {
  if (settings_.database.trimmed().isEmpty()) throw DatabaseError(Texts::tr("No database was given"));
  handles_->dialect = settings_.dialect;
}

Connection::~Connection() {
  try {
    detach();
  } catch (...) {
    // A failed detach at the end leaves nothing that could be repaired here.
  }
}

bool Connection::attached() const { return handles_->attachment != nullptr; }

std::uint64_t Connection::prepareCount() const { return handles_->prepares; }

Connection::Handles& Connection::handles() { return *handles_; }

namespace {

// The attachment's character set as the engine took it (the name given may
// be an alias, or wrong in case); UTF8 where the engine does not say.
unsigned attachmentCharset(fb::IAttachment* attachment) {
  Status quiet;
  quiet.check.init();
  const unsigned char items[] = {frb_info_att_charset, isc_info_end};
  unsigned char buffer[16] = {};
  attachment->getInfo(&quiet.check, sizeof items, items, sizeof buffer, buffer);
  if ((quiet.check.getState() & fb::IStatus::STATE_ERRORS) != 0 || buffer[0] != frb_info_att_charset) {
    return kCharsetUtf8;
  }
  const auto length = static_cast<short>(isc_portable_integer(buffer + 1, 2));
  if (length <= 0 || length > 4) return kCharsetUtf8;
  return static_cast<unsigned>(isc_portable_integer(buffer + 3, length));
}

// The embedded engine lets one process at a time open a database file; the
// engine's words for it speak of a lock or of an engine instance, not of
// another program.
bool heldByAnotherProcess(const QString& engineText) {
  return engineText.contains(QStringLiteral("already opened"), Qt::CaseInsensitive) ||
         engineText.contains(QStringLiteral("\"lock\" operation"), Qt::CaseInsensitive);
}

}  // namespace

void Connection::attach() {
  Handles& h = *handles_;
  if (h.attachment) return;
  tableShapes_.clear();
  journaledBlocks_.clear();
  const QByteArray name = databaseName(settings_.database);
  try {
    XpbBuilder dpb(h.status, fb::IXpbBuilder::DPB);
    dpb->insertString(&h.status.wrapper, isc_dpb_user_name, settings_.user.toUtf8().constData());
    if (!settings_.password.isEmpty()) {
      dpb->insertString(&h.status.wrapper, isc_dpb_password, settings_.password.toUtf8().constData());
    }
    if (!settings_.role.isEmpty()) {
      dpb->insertString(&h.status.wrapper, isc_dpb_sql_role_name, settings_.role.toUtf8().constData());
    }
    dpb->insertString(&h.status.wrapper, isc_dpb_lc_ctype, settings_.charset.toUtf8().constData());
    dpb->insertInt(&h.status.wrapper, isc_dpb_sql_dialect, settings_.dialect);
    dpb->insertTag(&h.status.wrapper, isc_dpb_utf8_filename);
    const QByteArray bytes = dpb.bytes();
    if (!h.provider) h.provider.reset(master()->getDispatcher());
    h.attachment.reset(h.provider->attachDatabase(&h.status.wrapper, name.constData(),
                                                  static_cast<unsigned>(bytes.size()),
                                                  reinterpret_cast<const unsigned char*>(bytes.constData())));
  } catch (const fb::FbException& e) {
    const QString engineText = errorText(e);
    QString message = Texts::tr("Cannot open the database %1: %2").arg(QString::fromUtf8(name), engineText);
    if (!message.endsWith(u'.')) message += u'.';
    if (heldByAnotherProcess(engineText)) {
      message += Texts::tr(" Another program (the window or another run of conversor) may hold it open.");
    }
    throw DatabaseError(message);
  }
  h.attachmentLost = false;
  h.charset = attachmentCharset(h.attachment.get());
}

void Connection::detach() {
  Handles& h = *handles_;
  h.releaseStatements();
  h.blobPlaceholders.clear();
  h.throughNetwork.reset();
  // Its owner rolls it back, and with it whatever a unit not taken back
  // left in it; the next transaction starts trusted (unitsEnded).
  h.unitsEnded();
  h.transaction.reset();
  h.snapshots.clear();    // so do theirs
  Owned<fb::IProvider> provider = std::move(h.provider);
  if (h.attachment) {
    Owned<fb::IAttachment> attachment = std::move(h.attachment);
    try {
      attachment->detach(&h.status.wrapper);
    } catch (const fb::FbException& e) {
      throw h.failure(e);
    }
    ended(attachment);
  }
}

Statement& Connection::statement(const QString& sql) {
  Handles& h = *handles_;
  const auto found = h.cache.find(sql);
  if (found != h.cache.end()) return *found->second;
  auto impl = std::make_unique<Statement::Impl>();
  impl->connection = this;
  impl->sql = sql;
  impl->sqlBytes = sql.toUtf8();
  std::unique_ptr<Statement> statement(new Statement(std::move(impl)));
  try {
    statement->impl_->ensurePrepared();
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
  return *h.cache.emplace(sql, std::move(statement)).first->second;
}

namespace {

BlobTextCast blobTextCast(Connection& connection, const QString& table, const QString& column) {
  // RDB$FIELD_TYPE 261 is a blob; sub-type 1 a text one.
  const Cursor lookup(connection, QStringLiteral(
      "select f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$CHARACTER_SET_ID, cs.RDB$CHARACTER_SET_NAME, "
      "cs.RDB$BYTES_PER_CHARACTER from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
      "rf.RDB$FIELD_SOURCE left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
      "where rf.RDB$RELATION_NAME = ? and rf.RDB$FIELD_NAME = ?"),
                      {table, column});
  const unsigned attachmentCharset = connection.handles().charset;  // known once attached
  BlobTextCast cast;
  if (!lookup.eof() && lookup->integer(u"RDB$FIELD_TYPE") == 261 && lookup->integer(u"RDB$FIELD_SUB_TYPE") == 1 &&
      !lookup->isNull(u"RDB$CHARACTER_SET_ID")) {
    const auto charset = static_cast<unsigned>(lookup->integer(u"RDB$CHARACTER_SET_ID"));
    // What needs no blob transliteration: NONE and OCTETS take the bytes as
    // they come, and a UTF8 blob takes the UTF8 text as it is sent when the
    // parameter is described in UTF8 too (the attachment's set, or under
    // NONE the column's).
    const bool asSent = charset == kCharsetNone || charset == kCharsetOctets ||
                        (charset == kCharsetUtf8 && (attachmentCharset == kCharsetUtf8 || attachmentCharset == kCharsetNone));
    if (!asSent) {
      // The string's parameter is described in the attachment's set (under
      // NONE in the column's), in at most 32,764 bytes.
      const auto columnBytes = static_cast<qsizetype>(std::max<std::int64_t>(1, lookup->integer(u"RDB$BYTES_PER_CHARACTER")));
      const auto parameterBytes =
          attachmentCharset == kCharsetNone ? columnBytes : static_cast<qsizetype>(bytesPerCharacter(attachmentCharset));
      cast.maxCharacters = std::min<qsizetype>(kMaxVarcharBytes / columnBytes, (kMaxVarcharBytes - 1) / parameterBytes);
      cast.type = QStringLiteral("VARCHAR(%1) CHARACTER SET %2")
                     .arg(cast.maxCharacters)
                     .arg(lookup->text(u"RDB$CHARACTER_SET_NAME").trimmed());
    }
  }
  return cast;
}

}  // namespace

QString Connection::blobTextPlaceholder(const QString& table, const QString& column, const QString& text,
                                        QStringView marker) {
  Handles& h = *handles_;
  const QString key = table + u'.' + column;
  auto found = h.blobPlaceholders.constFind(key);
  if (found == h.blobPlaceholders.cend()) found = h.blobPlaceholders.insert(key, blobTextCast(*this, table, column));
  // A text longer than the cast carries goes as it is: slower, as exact.
  return !found->type.isEmpty() && text.size() <= found->maxCharacters
             ? QStringLiteral("CAST(%1 AS %2)").arg(marker, found->type)
             : marker.toString();
}

bool Connection::throughNetwork() {
  Handles& h = *handles_;
  if (!h.throughNetwork) {
    // The engine's own word: no protocol names an embedded attachment.
    // A cursor, not openSingleRow(), which asks this.
    const Cursor protocol(
        *this, QStringLiteral("select RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') as PROTOCOL from RDB$DATABASE"));
    h.throughNetwork = !protocol->isNull(u"PROTOCOL");
  }
  return *h.throughNetwork;
}

}  // namespace conversor::db
