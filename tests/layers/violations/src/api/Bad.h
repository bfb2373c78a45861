#pragma once

#include <string>
#include "core/TextUtils.h"
#include "workbook/WorkbookOpener.h"
