#include "app/font_configuration.h"

#if defined(PS_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#include "app/background_thread.h"

namespace ps::app {

FontConfigurationLoad::FontConfigurationLoad() {
#if defined(PS_HAVE_FONTCONFIG)
    // fontconfig keeps one current configuration for the process and sets
    // it atomically: whichever thread reads it first, the other finds it.
    thread_ = std::thread([] {
        giveWayToTheGuiThread();
        FcInit();
    });
#endif
}

FontConfigurationLoad::~FontConfigurationLoad() { wait(); }

void FontConfigurationLoad::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace ps::app
