/*
 * Keeps a small cache of remote pictures that moves each address from a background fetch to
 * decoded pixels to a GL texture. Asking for a picture starts its job or collects a finished one,
 * so callers repeat request() until the state leaves Loading. Only then does texture() have
 * something to upload, as it does not look at the job itself.
 */
#include "app/centres/remote_pictures.hpp"

#include <span>
#include <utility>

#include "core/account/account_client.hpp"
#include "core/notifications/notification.hpp"

namespace app::pictures {

// Blocks its thread until the download ends, so it belongs in a job. Each TRY returns the error to
// the caller at once.
core::Result<core::picture::RgbaImage> load_remote(const core::config::AccountSettings& account, std::string url,
                                                   core::runtime::Runtime& runtime) {
    const core::account::AccountClient client = TRY(core::account::AccountClient::from_settings(account));
    const std::string bytes =
        TRY(runtime.block_on(client.picture(std::move(url), max_remote_bytes, core::http::Secret::No)));
    return core::picture::decode(std::as_bytes(std::span(bytes.data(), bytes.size())),
                                 {.max_side = max_remote_side, .scaled_side = max_remote_side});
}

RemotePictures::Entry* RemotePictures::find(std::string_view url) {
    for (Entry& entry : m_entries)
        if (entry.url == url)
            return &entry;
    return nullptr;
}

void RemotePictures::settle(Entry& entry) {
    if (!entry.job)
        return;
    entry.job->poll();
    if (!entry.job->finished())
        return;
    std::optional<jobs::Outcome<core::picture::RgbaImage>> outcome = entry.job->take_result();
    entry.job.reset();
    if (outcome && *outcome) {
        entry.picture = {Picture::State::Ready, (*outcome)->width, (*outcome)->height};
        entry.image = std::move(**outcome);
    } else {
        // A failed entry stays in the cache, so the address is not fetched again until eviction
        // has dropped it.
        entry.picture.state = Picture::State::Failed;
    }
}

Picture RemotePictures::request(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                                std::string_view url) {
    if (Entry* entry = find(url)) {
        settle(*entry);
        return entry->picture;
    }
    // Evicts the entry added first, however recently it was used: with eight kept, a ninth address
    // drops the first along with its texture. Pointers from texture() to the other entries stay
    // valid, since a deque does not move them here.
    if (m_entries.size() >= kept_pictures)
        m_entries.pop_front();
    Entry& entry = m_entries.emplace_back();
    entry.url = std::string(url);
    // No file, share or other scheme is ever read for a picture from outside.
    std::optional<std::string> safe = core::notifications::safe_url(url);
    if (!safe) {
        entry.picture.state = Picture::State::Failed;
        return entry.picture;
    }
    ++m_started;
    // The job holds a plain pointer to the runtime, which must therefore outlive it.
    entry.job.emplace(runner.spawn([account, address = std::move(*safe), runtime = &runner.runtime()](core::JobContext&) {
        return load_remote(account, address, *runtime);
    }));
    return entry.picture;
}

const platform::Texture* RemotePictures::texture(std::string_view url) {
    Entry* entry = find(url);
    if (!entry || entry->picture.state != Picture::State::Ready)
        return nullptr;
    // The pixels are released after one upload attempt. If that left the texture empty, later
    // calls return null without trying again.
    if (entry->image) {
        entry->texture = platform::Texture::upload_rgba(entry->image->width, entry->image->height, entry->image->pixels);
        entry->image.reset();
    }
    return entry->texture ? &entry->texture : nullptr;
}

} // namespace app::pictures
