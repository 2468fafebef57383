// The picture library writes its own complaints ("Error in pixReadMem",
// "Bad file: amount too big") to standard error before a command reports the
// failure in its own words, by file; so it is kept quiet for every command,
// and so is libtiff, which it reads TIFF files through.
#include <dlfcn.h>

#include <cstdarg>
#include <initializer_list>

#include <allheaders.h>

namespace cli {
namespace {

// libtiff is reached only through the picture library, so its handlers are
// found at run time; none set prints nothing.
void quiet_tiff() {
    using Handler = void (*)(const char*, const char*, va_list);
    using SetHandler = Handler (*)(Handler);
    for (const char* name : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"})
        if (auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, name)))
            set(nullptr);
}

struct QuietPictureLibrary {
    QuietPictureLibrary() {
        setMsgSeverity(L_SEVERITY_NONE);
        leptSetStderrHandler([](const char*) {});
        quiet_tiff();
    }
};

const QuietPictureLibrary quiet;

} // namespace
} // namespace cli
