// The one reader of every command's arguments: what passes, what is refused and how the
// refusal reads.
#include "platform/channel/arguments.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using platform::Arguments;
using platform::Args;
using platform::BytesPayload;
using platform::Presence;
using platform::ValueType;

// Folds both outcomes into one string, empty for a pass, so a table row can hold the expected
// result as plain text.
std::string why(const ValueType& type, const json& value) {
  auto checked = type.check(value);
  return checked ? "" : checked.error().message;
}

// Integer types are tried at their limits and just past them: u8 takes 255 and refuses 256, u32
// takes 4294967295 and refuses 4294967296. An integer out of range reads "invalid value", while a
// value of the wrong kind reads "invalid type".
TEST(Arguments, KindsAndRanges) {
  struct Row {
    ValueType type;
    json value;
    std::string failure;  // "" when it passes
  };
  // A whole float such as 1.0 is still no u32, and null fails a plain u32 but passes an optional
  // field. A failure inside an array or object carries only the inner message: [1, 256] reports
  // 256 and not its position. Undescribed keys such as "more" don't fail an object.
  const std::vector<Row> rows = {
      {ValueType::u32(), 0, ""},
      {ValueType::u32(), 4294967295LL, ""},
      {ValueType::u32(), 4294967296LL, "invalid value: integer `4294967296`, expected u32"},
      {ValueType::u32(), -1, "invalid value: integer `-1`, expected u32"},
      {ValueType::u32(), 1.0, "invalid type: floating point `1.0`, expected u32"},
      {ValueType::u32(), "3", "invalid type: string \"3\", expected u32"},
      {ValueType::u32(), nullptr, "invalid type: null, expected u32"},
      {ValueType::u8(), 255, ""},
      {ValueType::u8(), 256, "invalid value: integer `256`, expected u8"},
      {ValueType::i32(), -2147483648LL, ""},
      {ValueType::i32(), 2147483648LL, "invalid value: integer `2147483648`, expected i32"},
      {ValueType::i64(), json(9223372036854775807LL), ""},
      {ValueType::i64(), json(9223372036854775808ULL), "invalid value: integer `9223372036854775808`, expected i64"},
      {ValueType::number(), 1.5, ""},
      {ValueType::number(), -3, ""},
      {ValueType::number(), true, "invalid type: boolean `true`, expected a number"},
      {ValueType::boolean(), false, ""},
      {ValueType::boolean(), 0, "invalid type: integer `0`, expected a boolean"},
      {ValueType::string(), "", ""},
      {ValueType::string(), json::array(), "invalid type: sequence, expected a string"},
      {ValueType::any(), json::array({json::object()}), ""},
      {ValueType::array_of(ValueType::u8()), json::array({1, 2}), ""},
      {ValueType::array_of(ValueType::u8()), json::array({1, 256}), "invalid value: integer `256`, expected u8"},
      {ValueType::array_of(ValueType::u8()), json::object(), "invalid type: map, expected a sequence"},
      {ValueType::object({{"title", ValueType::string()}}), json{{"title", "a"}, {"more", 1}}, ""},
      {ValueType::object({{"title", ValueType::string()}}), json{{"body", "a"}}, "missing field `title`"},
      {ValueType::object({{"title", ValueType::string()}}), json{{"title", 5}},
       "invalid type: integer `5`, expected a string"},
      {ValueType::object({{"body", ValueType::string(), Presence::Optional}}), json{{"body", nullptr}}, ""},
      {ValueType::object({}), "map?", "invalid type: string \"map?\", expected a map"},
  };
  // The dumped value tells rows apart, since a failed expectation doesn't stop the loop.
  for (const auto& row : rows) EXPECT_EQ(why(row.type, row.value), row.failure) << row.value.dump();
}

TEST(Arguments, ACallIsReadKeyByKeyInOrderAndTheFirstFailureNamesItsKey) {
  // The order of this list decides which failure is reported. {"label": 5} breaks both entries,
  // yet the missing rid is named because it's described first.
  const Arguments arguments =
      Arguments::json({{"rid", ValueType::u32()}, {"label", ValueType::string(), Presence::Optional}});
  // A payload that isn't a map fails as a whole, so its message names the command but no key.
  const std::vector<std::pair<json, std::string>> cases = {
      {json{{"rid", 1}}, ""},
      {json{{"rid", 1}, {"label", nullptr}}, ""},
      {json{{"label", 5}}, "invalid args `rid` for command `close`: command close missing required key rid"},
      {json{{"rid", 1}, {"label", 5}}, "invalid args `label` for command `close`: invalid type: integer `5`, expected "
                                       "a string"},
      {json::array({1}), "invalid args for command `close`: invalid type: sequence, expected a map"},
      {json("rid"), "invalid args for command `close`: invalid type: string \"rid\", expected a map"},
      {json(7), "invalid args for command `close`: invalid type: integer `7`, expected a map"},
      {json(nullptr), "invalid args for command `close`: invalid type: null, expected a map"},
  };
  for (const auto& [payload, failure] : cases) {
    auto read = Args::read(arguments, "close", payload);
    EXPECT_EQ(read ? "" : read.error().message, failure) << payload.dump();
  }
}

TEST(Arguments, OnlyDescribedKeysReachTheCommand) {
  auto read = Args::read(Arguments::json({{"rid", ValueType::u32()}, {"note", ValueType::any(), Presence::Optional}}),
                         "close", json{{"rid", 3}, {"path", "/etc/passwd"}, {"note", nullptr}});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->get<std::uint32_t>("rid"), 3u);
  // The caller sent this key, but it was not described, so the lookup finds nothing and the
  // command can't see the value.
  EXPECT_EQ(read->find("path"), nullptr);
  EXPECT_EQ(read->find("note"), nullptr) << "null reads as absent";
  EXPECT_THROW((void)read->get<std::string>("path"), std::exception) << "a key the command did not describe";
  // A JSON call has no byte part, which shows as a null pointer and not as an empty list.
  EXPECT_EQ(read->bytes(), nullptr);
}

TEST(Arguments, BytesAndJsonCallsMeetTheirCarrier) {
  // A bytes payload carries its named arguments in a JSON object beside the raw bytes; here rid is
  // 4.
  const BytesPayload bytes{{1, 2, 3}, json{{"rid", 4}}};
  // Takes the payload by value, so `bytes` is copied at each use and still whole for the read at
  // the end.
  const auto failure = [](const Arguments& arguments, platform::Payload payload) {
    auto read = Args::read(arguments, "write", std::move(payload));
    return read ? std::string() : read.error().message;
  };
  // A bytes call to a command that reads JSON: the first key's failure, as the own commands word it.
  EXPECT_EQ(failure(Arguments::json({{"pending", ValueType::boolean()}}), bytes),
            "invalid args `pending` for command `write`: command write expected a value for key pending but the IPC "
            "call used a bytes payload");
  // With no key described there's none to name, so the message speaks of the whole call.
  EXPECT_EQ(failure(Arguments::none(), bytes),
            "invalid args for command `write`: command write expected a JSON object but the IPC call used a bytes "
            "payload");
  // Even with a valid rid, the wrong carrier is refused.
  EXPECT_EQ(failure(Arguments::bytes({{"rid", ValueType::u32()}}), json{{"rid", 4}}),
            "invalid args for command `write`: command write expected a bytes payload but the IPC call used a JSON "
            "payload");
  // The right carrier doesn't spare the keys their check: the object beside the bytes lacks rid.
  EXPECT_EQ(failure(Arguments::bytes({{"rid", ValueType::u32()}}), BytesPayload{{1}, json::object()}),
            "invalid args `rid` for command `write`: command write missing required key rid");
  EXPECT_EQ(failure(Arguments::json_or_bytes({{"rid", ValueType::u32()}}), json{{"rid", 4}}), "");

  // A command open to both carriers gets the bytes and the keys from one call.
  auto read = Args::read(Arguments::json_or_bytes({{"rid", ValueType::u32()}}), "write", bytes);
  ASSERT_TRUE(read.ok());
  ASSERT_NE(read->bytes(), nullptr);
  EXPECT_EQ(*read->bytes(), (platform::Bytes{1, 2, 3}));
  EXPECT_EQ(read->get<std::uint32_t>("rid"), 4u);
}

}  // namespace
