#include "Engine.h"

#include "Fb.h"

namespace zorv::db {

void shutdownEngine()
{
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

} // namespace zorv::db
