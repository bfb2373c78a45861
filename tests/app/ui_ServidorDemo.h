// Moved to tools/demo-server/ServidorDemo.h; kept only for the screenshot program that still
// includes it by its old name.
#pragma once

#include "ServidorDemo.h"
