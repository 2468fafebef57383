#include "app/centres/standin.hpp"

#include <string>

namespace app::centres {

core::CoreError not_built(std::string_view feature) {
    return core::CoreError::config("not available in this build: " + std::string(feature));
}

} // namespace app::centres
