// The checks every request passes before anything in the driver takes it: headers that name the
// request there once, a body as long as Content-Length says, no extension required of us, bounded
// fields. Driver thread.
#pragma once

#include <re.h>

namespace korvex {

// True when the request was refused (answered with its error, or dropped when no answer can be
// routed); false when it may go on. A body longer than its Content-Length is cut to it.
bool RefuseBadRequest(struct sip* sip, const struct sip_msg* msg);

} // namespace korvex
