/*
 * Writes a run's values into the input message of a prepared statement. A first pass settles the
 * kind and width each value is sent as, the message layout is rebuilt only when these differ from
 * the last run's, and a second pass copies the values to the offsets that layout gives. Layout,
 * slots and buffer stay with the statement between runs, so the three must change together.
 */
#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <variant>

#include "db/EngineHandles.h"

namespace conversor::db {

namespace {

bool isScaledInteger(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

}  // namespace

void Statement::Impl::bind(const Params& params) {
  Connection::Handles& h = handles();
  Status& st = h.status;
  if (params.size() != declaredSlots.size()) {
    throw DatabaseError(QStringLiteral("The statement takes %1 parameter(s), %2 given: %3")
                            .arg(declaredSlots.size())
                            .arg(params.size())
                            .arg(sql));
  }
  if (params.empty()) return;

  // The kind each value is sent as; a null keeps the kind the slot has.
  std::vector<Slot> wanted = boundSlots.empty() ? declaredSlots : boundSlots;
  // Encoded once here, since the first pass needs the byte length and the second copies the same
  // bytes.
  std::vector<QByteArray> texts(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Slot& declared = declaredSlots[i];
    Slot& slot = wanted[i];
    const Param& param = params[i];
    if (const auto* text = std::get_if<QString>(&param)) {
      // Sent as UTF8 whatever the attachment's set: the engine converts it
      // into the parameter's declared set (the attachment's, or under NONE
      // the column's) and refuses a character that set cannot hold
      // ("Cannot transliterate ..."), so nothing is replaced by '?' on the
      // way, and no encoder of our own is needed.
      texts[i] = text->toUtf8();
      if (texts[i].size() > kMaxVarcharBytes) {
        throw DatabaseError(QStringLiteral("A text of %1 bytes is too long for a parameter").arg(texts[i].size()));
      }
      const auto needed = static_cast<unsigned>(texts[i].size());
      // A slot that is already wide enough stays as it is: after a text of 10 bytes, one of 4
      // reuses the layout.
      if (slot.type != SQL_VARYING || slot.charset != kCharsetUtf8 || slot.length < needed) {
        unsigned length = needed;
        if ((declared.type == SQL_VARYING || declared.type == SQL_TEXT) && declared.length > length) {
          length = declared.length;
        }
        // An empty text still gets a slot one byte wide.
        slot = Slot{SQL_VARYING, std::max(length, 1u), 0, kCharsetUtf8, 0};
      }
    } else if (std::holds_alternative<std::int64_t>(param) || std::holds_alternative<int>(param)) {
      slot = Slot{SQL_INT64, 8, 0, 0, 0};
    } else if (std::holds_alternative<Currency>(param)) {
      // A scale counts decimals as a negative number: a parameter declared with scale -2 keeps it,
      // and the amount is written with 2 decimals. One without decimals takes the scale of
      // Currency itself.
      const bool numeric = isScaledInteger(declared.type) && declared.scale < 0;
      slot = Slot{SQL_INT64, 8, numeric ? declared.scale : -Currency::kScale, 0, 0};
    } else if (const auto* date = std::get_if<QDate>(&param)) {
      // An invalid date leaves the slot's kind alone, as it goes out as a null below.
      if (date->isValid()) slot = Slot{SQL_TYPE_DATE, 4, 0, 0, 0};
    }
  }

  if (!input || wanted != boundSlots) {
    Owned<fb::IMetadataBuilder> builder(declaredInput->getBuilder(&st.wrapper));
    for (unsigned i = 0; i < wanted.size(); ++i) {
      const Slot& s = wanted[i];
      if (s == declaredSlots[i]) continue;
      // The low bit marks the slot as nullable, so a later null fits the same layout.
      builder->setType(&st.wrapper, i, s.type | 1);
      builder->setSubType(&st.wrapper, i, s.subType);
      builder->setLength(&st.wrapper, i, s.length);
      builder->setCharSet(&st.wrapper, i, s.charset);
      builder->setScale(&st.wrapper, i, s.scale);
    }
    Owned<fb::IMessageMetadata> built(builder->getMetadata(&st.wrapper));
    const unsigned length = built->getMessageLength(&st.wrapper);
    // Replaced only after the engine calls above are done, together with the slots and the buffer
    // sized for it.
    input = std::move(built);
    boundSlots = wanted;
    inputBuffer.assign(length, 0);
  }

  for (unsigned i = 0; i < params.size(); ++i) {
    unsigned char* field = inputBuffer.data() + input->getOffset(&st.wrapper, i);
    auto* nullFlag = reinterpret_cast<short*>(inputBuffer.data() + input->getNullOffset(&st.wrapper, i));
    const Param& param = params[i];
    const Slot& s = boundSlots[i];
    *nullFlag = 0;
    if (std::holds_alternative<std::nullptr_t>(param)) {
      *nullFlag = -1;
    } else if (std::holds_alternative<QString>(param)) {
      // A varying text is a two-byte length followed by its bytes; what an earlier, longer text
      // left beyond them is not counted.
      const auto length = static_cast<unsigned short>(texts[i].size());
      std::memcpy(field, &length, sizeof length);
      std::memcpy(field + sizeof length, texts[i].constData(), length);
    } else if (const auto* number = std::get_if<std::int64_t>(&param)) {
      std::memcpy(field, number, sizeof *number);
    } else if (const auto* small = std::get_if<int>(&param)) {
      // Widened first, because the slot is 8 bytes and an int alone would not fill it.
      const std::int64_t value = *small;
      std::memcpy(field, &value, sizeof value);
    } else if (const auto* currency = std::get_if<Currency>(&param)) {
      const std::int64_t value = currency->toScaled(-s.scale);
      std::memcpy(field, &value, sizeof value);
    } else if (const auto* date = std::get_if<QDate>(&param)) {
      if (!date->isValid()) {
        *nullFlag = -1;
      } else {
        const ISC_DATE value = master()->getUtilInterface()->encodeDate(
            static_cast<unsigned>(date->year()), static_cast<unsigned>(date->month()),
            static_cast<unsigned>(date->day()));
        std::memcpy(field, &value, sizeof value);
      }
    }
  }
}

}  // namespace conversor::db
