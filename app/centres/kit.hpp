// The service kit that jobs are started with (app/kit/kit.hpp). The kit
// builds on the centres, so they only name it here.
#pragma once

namespace app::kit {
class Kit;
} // namespace app::kit
