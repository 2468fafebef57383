/*
 * Turns the endpoint and the message into JSON text and back. Both parsers take the same route:
 * parse the text while noting repeated top-level keys, pick the two values by name or position,
 * check their types, and only then convert them. Malformed input therefore comes back as an error
 * text instead of an exception from a failed conversion.
 */
#include "core/single_instance/wire.hpp"

#include <set>

#include <nlohmann/json.hpp>

namespace core::single_instance {
namespace {

using nlohmann::json;

struct Parsed {
    json value;
    std::string duplicate; // a top-level key given twice
};

// nlohmann keeps the last of two equal keys; the callback sees every key.
std::expected<Parsed, std::string> parse_once(std::string_view text) {
    Parsed parsed;
    std::set<std::string> seen;
    // Depth 1 means the keys of the outermost object; keys nested deeper may repeat. With
    // {"port":1,"port":2} the second insert fails and "port" is recorded. Returning true keeps
    // every value in the result.
    const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& value) {
        if (event == json::parse_event_t::key && depth == 1 && !seen.insert(value.get<std::string>()).second &&
            parsed.duplicate.empty())
            parsed.duplicate = value.get<std::string>();
        return true;
    };
    // The last argument turns exceptions off: bad JSON yields a discarded value, tested next.
    parsed.value = json::parse(text.begin(), text.end(), watch, false);
    if (parsed.value.is_discarded())
        return std::unexpected("invalid JSON");
    return parsed;
}

// The library stores unsigned and signed integers apart, so each is compared in its own type. 0
// and 65535 pass; 65536, -1 and 80.0 do not.
bool is_port(const json& value) {
    return value.is_number_unsigned() ? value.get<std::uint64_t>() <= 65535
                                      : value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                            value.get<std::int64_t>() <= 65535;
}

// An empty array passes, as a message may carry no paths.
bool is_string_list(const json& value) {
    if (!value.is_array())
        return false;
    for (const json& item : value)
        if (!item.is_string())
            return false;
    return true;
}

// The two fields of a record, from an object or a two-element array.
std::expected<std::pair<const json*, const json*>, std::string> fields(const Parsed& parsed, const char* record,
                                                                        const char* first, const char* second) {
    // The returned pointers refer into this value, so `parsed` must outlive them.
    const json& value = parsed.value;
    if (value.is_array()) {
        if (value.size() != 2)
            return std::unexpected(std::string("invalid length, expected struct ") + record + " with 2 elements");
        return std::pair{&value[0], &value[1]};
    }
    if (!value.is_object())
        return std::unexpected(std::string("invalid type, expected struct ") + record);
    // Covers keys that are otherwise ignored too: an unknown key given twice also rejects the
    // record.
    if (!parsed.duplicate.empty())
        return std::unexpected("duplicate field `" + parsed.duplicate + "`");
    for (const char* name : {first, second})
        if (!value.contains(name))
            return std::unexpected(std::string("missing field `") + name + "`");
    return std::pair{&value.at(first), &value.at(second)};
}

} // namespace

std::expected<Endpoint, std::string> parse_endpoint(std::string_view text) {
    auto parsed = parse_once(text);
    if (!parsed)
        return std::unexpected(parsed.error());
    auto pair = fields(*parsed, "Endpoint", "port", "token");
    if (!pair)
        return std::unexpected(pair.error());
    if (!is_port(*pair->first))
        return std::unexpected("invalid value for `port`, expected u16");
    if (!pair->second->is_string())
        return std::unexpected("invalid type for `token`, expected a string");
    // is_port has limited the value to 65535, so the cast loses nothing.
    return Endpoint{static_cast<std::uint16_t>(pair->first->get<std::uint64_t>()), pair->second->get<std::string>()};
}

std::expected<Message, std::string> parse_message(std::string_view text) {
    auto parsed = parse_once(text);
    if (!parsed)
        return std::unexpected(parsed.error());
    auto pair = fields(*parsed, "Message", "token", "paths");
    if (!pair)
        return std::unexpected(pair.error());
    if (!pair->first->is_string())
        return std::unexpected("invalid type for `token`, expected a string");
    // Each element is checked first, because the conversion below would throw on a number in the
    // list.
    if (!is_string_list(*pair->second))
        return std::unexpected("invalid type for `paths`, expected a sequence of strings");
    return Message{pair->first->get<std::string>(), pair->second->get<std::vector<std::string>>()};
}

std::string endpoint_json(const Endpoint& endpoint) {
    nlohmann::ordered_json object;
    object["port"] = endpoint.port;
    object["token"] = endpoint.token;
    return object.dump();
}

std::string message_json(const Message& message) {
    // Keeps the order of insertion; the plain json type sorts its keys and would put "paths"
    // before "token".
    nlohmann::ordered_json object;
    object["token"] = message.token;
    object["paths"] = message.paths;
    // Callers pass only valid UTF-8; replacing keeps dump() from throwing.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace core::single_instance
