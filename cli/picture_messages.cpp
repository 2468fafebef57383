// The picture library writes its own complaints ("Error in pixReadMem") to
// standard error before a command reports the failure in its own words, by
// file; so it is kept quiet for every command.
#include <allheaders.h>

namespace cli {
namespace {

struct QuietPictureLibrary {
    QuietPictureLibrary() { setMsgSeverity(L_SEVERITY_NONE); }
};

const QuietPictureLibrary quiet;

} // namespace
} // namespace cli
