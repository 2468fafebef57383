// The server's view of a downloadable file, by HEAD requests only: the digest
// and size a mirror announces ("x-linked-etag", "x-linked-size") and the final
// answer's ETag and length. Redirects are followed here, at most 8, only to
// http or https and never from https down to http.
#pragma once

#include <string>

#include "core/downloads/provenance.hpp"
#include "core/runtime/runtime.hpp"

namespace core::downloads {

// Every failure is CoreError::Network whose text begins with `url`.
runtime::Task<Result<RemoteVersion>> probe(std::string url);

} // namespace core::downloads
