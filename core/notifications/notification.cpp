/*
 * Turns a service reply into a bounded list of notifications, joins it to the list already held
 * and moves the two ledger marks. A reply passes through read_feed, which reads elements with
 * from_wire, and then through merge, which raises last_seen; unread and mark_read work from
 * last_read alone. Urls are stored as received and checked when link asks for them, through
 * safe_url. Nothing here locks, so one caller at a time may work on a ledger and its list.
 */
#include "core/notifications/notification.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/http/url.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"
#include "core/wire/record.hpp"

namespace core::notifications {

Result<RovidizNotification> RovidizNotification::from_wire(const wire::Value& value) {
    constexpr std::string_view what = "struct RovidizNotification";
    RovidizNotification out;
    if (const wire::Array* values = value.as_array()) {
        // The compact form: the values in field order, trailing ones optional.
        const wire::MemberReader readers[] = {wire::lenient_int64(out.id), wire::text(out.title), wire::text(out.body),
                                              wire::text(out.url),        wire::text(out.level), wire::text(out.created_at),
                                              wire::text(out.expires_at)};
        // Must come before the loop, which indexes the seven readers by position: an eighth value
        // would run past them. A shorter array is accepted, so [5, "Hi"] sets id and title and
        // leaves the other fields at their defaults.
        TRY(wire::expect(value, what, values->size() <= std::size(readers)));
        for (std::size_t i = 0; i < values->size(); ++i)
            TRY(readers[i]((*values)[i]));
        return out;
    }
    TRY(wire::read_fields(value, what,
                          {{"id", wire::lenient_int64(out.id)},
                           {"title", wire::text(out.title)},
                           {"body", wire::text(out.body)},
                           {"url", wire::text(out.url)},
                           {"level", wire::text(out.level)},
                           {"createdAt", wire::text(out.created_at)},
                           {"expiresAt", wire::text(out.expires_at)}}));
    return out;
}

namespace {

// The limit counts characters, not bytes, and the cut falls on a lead byte so that no UTF-8
// sequence is split: 4000 two-byte letters keep all their 8000 bytes.
void cut(std::string& text) { text.resize(text::utf8::lead_offset(text, max_feed_text)); }

} // namespace

Result<std::vector<RovidizNotification>> read_feed(const wire::Value& reply) {
    // Preset to an empty array, so a missing key passes the sequence check below as an empty feed,
    // while a value of another type fails it.
    wire::Value elements = wire::Array{};
    TRY(wire::read_fields(reply, "struct Listed", {{"notifications", wire::any(elements)}}));
    const wire::Array* array = elements.as_array();
    TRY(wire::expect(elements, "a sequence", array != nullptr));
    std::vector<RovidizNotification> read;
    for (const wire::Value& element : *array) {
        Result<RovidizNotification> notification = RovidizNotification::from_wire(element);
        if (!notification)
            continue;
        for (std::string* field : {&notification->title, &notification->body, &notification->level,
                                   &notification->created_at, &notification->expires_at})
            cut(*field);
        // Only the url is lost: the notification stays, and link() then returns none for it.
        if (text::utf8::count_leads(notification->url) > max_feed_text)
            notification->url.clear();
        read.push_back(std::move(*notification));
    }
    if (read.size() > max_feed_entries) {
        // The id of the newest left out: everything above it stays, and of
        // that id itself only as many as there is room for, first come first.
        std::vector<std::int64_t> ids;
        for (const RovidizNotification& notification : read)
            ids.push_back(notification.id);
        // Descending order puts the 201st largest id at index 200, an index that exists because of
        // the size check above. With ids 1 to 203 the edge is 3, and 4 to 203 stay.
        std::ranges::nth_element(ids, ids.begin() + max_feed_entries, std::ranges::greater{});
        const std::int64_t edge = ids[max_feed_entries];
        // At most 200 ids can lie above the edge, so the subtraction cannot wrap. If 198 do and
        // the edge id occurs three times, room is 2 and the first two of the three stay.
        std::size_t room = max_feed_entries - static_cast<std::size_t>(std::ranges::count_if(
                                                  read, [edge](const RovidizNotification& n) { return n.id > edge; }));
        // `room` lives outside the predicate and is captured by reference, so copies of the
        // predicate share one count. The survivors keep their reply order.
        std::erase_if(read, [&](const RovidizNotification& n) {
            if (n.id > edge)
                return false;
            if (n.id == edge && room > 0) {
                --room;
                return false;
            }
            return true;
        });
    }
    return read;
}

bool RovidizNotification::critical() const {
    // Nothing is trimmed: "CRITICAL" counts, but "critical " with a trailing space has nine bytes
    // and does not.
    return level.size() == 8 && text::equals_ignoring_ascii_case(level, "critical");
}

namespace {

// Works on decoded characters because spaces such as U+2003 take several bytes, none of which the
// byte test in safe_url would catch.
bool has_white_space(std::string_view text) {
    const std::u32string chars = text::utf8::decode(text);
    return std::ranges::any_of(chars, [](char32_t c) { return text::utf8::is_white_space(c); });
}

} // namespace

std::optional<std::string> RovidizNotification::link() const { return safe_url(url); }

std::optional<std::string> safe_url(std::string_view link) {
    const std::string_view trimmed = text::utf8::trim_white_space(link);
    // The parser would strip these silently; the text handed on must be what was checked.
    if (std::ranges::any_of(trimmed, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }) ||
        has_white_space(trimmed))
        return std::nullopt;
    // The parser forgives "https:///x" as host "x", which a browser may not.
    const std::size_t authority = trimmed.find("://");
    // A match of "://" guarantees that authority + 3 is within the text, so substr cannot throw.
    if (authority == std::string_view::npos || trimmed.substr(authority + 3).starts_with('/'))
        return std::nullopt;
    const Result<http::detail::Origin> origin = http::detail::origin_of(trimmed);
    if (!origin || origin->host.empty())
        return std::nullopt;
    // The parsed origin serves as a test only; the caller gets the trimmed text itself, not one
    // rebuilt from its parts.
    return std::string(trimmed);
}

std::int64_t newest(const std::vector<RovidizNotification>& list) {
    // std::ranges::max needs at least one element. Zero also leaves a non-negative mark where it
    // is when merge and mark_read take the larger value.
    if (list.empty())
        return 0;
    return std::ranges::max(list, {}, &RovidizNotification::id).id;
}

std::vector<RovidizNotification> merge(NotificationLedger& ledger, std::vector<RovidizNotification>& list,
                                       std::vector<RovidizNotification> reply) {
    // Stays fixed for the whole reply: with a mark of 10, ids 12 and 11 both count as fresh in
    // whichever order they arrive.
    const std::int64_t mark = ledger.last_seen;
    std::unordered_set<std::int64_t> held;
    for (const RovidizNotification& notification : list)
        held.insert(notification.id);
    std::vector<RovidizNotification> fresh;
    for (RovidizNotification& notification : reply) {
        // One test covers both ids already in the list and ids repeated within the reply.
        if (!held.insert(notification.id).second)
            continue;
        // Copied before the move below empties the strings. An id the list lacks but the mark
        // covers, say 9 with a mark of 10, joins the list without being returned as fresh.
        if (notification.id > mark)
            fresh.push_back(notification);
        list.push_back(std::move(notification));
    }
    std::ranges::stable_sort(list, std::ranges::greater{}, &RovidizNotification::id);
    // The larger value wins, so a list whose newest id is below the mark cannot lower it.
    ledger.last_seen = std::max(ledger.last_seen, newest(list));
    return fresh;
}

std::size_t unread(const NotificationLedger& ledger, const std::vector<RovidizNotification>& list) {
    // Counts against last_read, not last_seen: a notification already announced stays unread until
    // mark_read.
    return static_cast<std::size_t>(
        std::ranges::count_if(list, [&](const RovidizNotification& n) { return n.id > ledger.last_read; }));
}

void mark_read(NotificationLedger& ledger, const std::vector<RovidizNotification>& list) {
    ledger.last_read = std::max(ledger.last_read, newest(list));
}

nlohmann::json NotificationQuery::to_json() const {
    return nlohmann::json{
        {"afterId", after_id}, {"deviceId", device_id}, {"locale", locale}, {"os", os}, {"version", version}};
}

} // namespace core::notifications
