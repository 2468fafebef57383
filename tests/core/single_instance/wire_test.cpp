/*
 * Checks the JSON text that instances exchange: the endpoint with port and token, and the message
 * with token and paths. Both readers accept an object or a two-element array and answer bad input
 * with an error text instead of a value.
 */
#include "core/single_instance/wire.hpp"

#include <gtest/gtest.h>

using namespace core::single_instance;

namespace {

struct EndpointCase {
    const char* label;
    const char* text;
    std::optional<Endpoint> expected;
    // Looked at for failing rows, where it has to occur somewhere in the error text. Rows that
    // succeed leave it out.
    const char* error_part = "";
};
// Unknown keys are skipped with all they contain, even a nested object that repeats a key, but a
// repeated "port" at the top level is an error. Ports run from 0 to 65535, whole numbers only.
const EndpointCase endpoint_cases[] = {
    {"plain", R"({"port":4242,"token":"abc"})", Endpoint{4242, "abc"}},
    {"other_keys_skipped", R"({"x":{"y":[1,{"y":2,"y":3}]},"token":"t","port":0})", Endpoint{0, "t"}},
    {"array_form", R"([65535,"t"])", Endpoint{65535, "t"}},
    {"array_too_short", R"([1])", std::nullopt, "struct Endpoint with 2 elements"},
    {"array_too_long", R"([1,"t",3])", std::nullopt, "struct Endpoint with 2 elements"},
    {"duplicate_port", R"({"port":1,"port":2,"token":"t"})", std::nullopt, "duplicate field `port`"},
    {"missing_token", R"({"port":1})", std::nullopt, "missing field `token`"},
    {"port_too_big", R"({"port":65536,"token":"t"})", std::nullopt, "u16"},
    {"port_negative", R"({"port":-1,"token":"t"})", std::nullopt, "u16"},
    {"port_float", R"({"port":1.5,"token":"t"})", std::nullopt, "u16"},
    {"token_number", R"({"port":1,"token":5})", std::nullopt, "token"},
    {"not_a_record", R"("port")", std::nullopt, "struct Endpoint"},
    {"not_json", R"({"port":)", std::nullopt, "invalid JSON"},
};

class EndpointReader : public testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointReader, ReadsEachKeyOnce) {
    const auto& c = GetParam();
    auto read = parse_endpoint(c.text);
    if (c.expected) {
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_EQ(*read, *c.expected);
    } else {
        ASSERT_FALSE(read.has_value());
        EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
    }
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Wire, EndpointReader, testing::ValuesIn(endpoint_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Wire, MessageReaderAndWriters) {
    EXPECT_EQ(endpoint_json({4242, "tok"}), R"({"port":4242,"token":"tok"})");
    const Message message{"tok", {"/a b/c.pdf", "/\xd0\xb6.djvu"}};
    EXPECT_EQ(message_json(message), "{\"token\":\"tok\",\"paths\":[\"/a b/c.pdf\",\"/\xd0\xb6.djvu\"]}");
    EXPECT_EQ(parse_message(message_json(message)), message);
    EXPECT_EQ(parse_message(R"(["t",[]])"), (Message{"t", {}}));
    EXPECT_NE(parse_message(R"(["t"])").error().find("struct Message with 2 elements"), std::string::npos);
    EXPECT_NE(parse_message(R"(7)").error().find("struct Message"), std::string::npos);
    EXPECT_FALSE(parse_message(R"({"token":"t","paths":[1]})").has_value());
    EXPECT_FALSE(parse_message(R"({"token":"t","paths":"/a"})").has_value());
    // As with the endpoint, a repeated known key is refused; the last one does not win.
    EXPECT_FALSE(parse_message(R"({"token":"t","token":"u","paths":[]})").has_value());
}

} // namespace
