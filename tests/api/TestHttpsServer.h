// Moved to support/TestHttpsServer.h; kept only for the window tests that still include it by
// its old relative path.
#pragma once

#include "support/TestHttpsServer.h"
