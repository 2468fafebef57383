// The service kit that jobs are started with; it lands with the application
// context, so the centres only name it here.
#pragma once

namespace app::kit {
class Kit;
} // namespace app::kit
