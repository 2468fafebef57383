// Pictures named by a web address (an ad's creative): fetched in a job over
// http or https only, at most 2 MB, refused past 4096 pixels on a side before
// decoding, decoded off the UI thread and kept as textures by address.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "app/jobs/job_runner.hpp"
#include "app/platform/texture.hpp"
#include "core/config/account_settings.hpp"
#include "core/picture/picture.hpp"

namespace app::pictures {

inline constexpr std::size_t max_remote_bytes = 2 * 1024 * 1024;
inline constexpr int max_remote_side = 4096;
inline constexpr std::size_t kept_pictures = 8;

struct Picture {
    enum class State : std::uint8_t { Loading, Ready, Failed };
    State state = State::Loading;
    int width = 0; // known once Ready
    int height = 0;
};

// Fetches and decodes one picture; what the loader's jobs run.
core::Result<core::picture::RgbaImage> load_remote(const core::config::AccountSettings& account, std::string url,
                                                   core::runtime::Runtime& runtime);

class RemotePictures {
public:
    // The picture's state, starting its fetch on the first ask. An address
    // that is not http or https with a host fails without a fetch.
    Picture request(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                    std::string_view url);
    // The texture of a Ready picture, uploaded on first use (UI thread, GL
    // context current); null otherwise.
    const platform::Texture* texture(std::string_view url);
    std::size_t fetches_started() const { return m_started; }

private:
    struct Entry {
        std::string url;
        Picture picture;
        std::optional<jobs::JobHandle<core::picture::RgbaImage>> job;
        std::optional<core::picture::RgbaImage> image; // decoded, not yet uploaded
        platform::Texture texture;
    };
    Entry* find(std::string_view url);
    void settle(Entry& entry);

    std::deque<Entry> m_entries; // oldest first
    std::size_t m_started = 0;
};

} // namespace app::pictures
